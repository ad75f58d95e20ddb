/*
 * Answers kind tests by walking linked class records from a class towards its root, and creates
 * objects through the function a record holds. Allocation and dump output are passed on to the
 * diagnostics code.
 */
#include "framework/core/Object.h"

#include <new>

// The NULL base ends the walk in IsDerivedFrom; the NULL function makes CreateObject return NULL.
const CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

CObject* CRuntimeClass::CreateObject() const {
  if (m_pfnCreateObject == nullptr) {
    TRACE("Cannot create an object of class %s: it does not support dynamic creation\n", m_lpszClassName);
    return nullptr;
  }
  return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBase) const {
  if (pBase == nullptr) return FALSE;
  for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass) {
    // Records are compared by address, not by name, and the walk starts at the class itself.
    if (p == pBase) return TRUE;
  }
  return FALSE;
}

// GetRuntimeClass is virtual, so a class that declares no record answers as its nearest base that
// does.
BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

void CObject::AssertValid() const {}

void CObject::Dump(CDumpContext& dc) const {
  dc << "a " << GetRuntimeClass()->m_lpszClassName << " at address ";
  dc << long(reinterpret_cast<std::intptr_t>(this)) << "\n";
}

void* CObject::operator new(std::size_t size) { return diagnostics::TaggedNew(size, nullptr, 0); }

void* CObject::operator new(std::size_t size, const char* file, int line) {
  return diagnostics::TaggedNew(size, file, line);
}

void CObject::operator delete(void* p) noexcept { diagnostics::TaggedDelete(p); }

// The language calls this form when a constructor throws after the matching operator new.
void CObject::operator delete(void* p, const char*, int) noexcept { diagnostics::TaggedDelete(p); }

CDumpContext& CDumpContext::operator<<(const char* text) {
  TRACE("%s", text ? text : "(null)");
  (void)text;  // release builds trace nothing
  return *this;
}

CDumpContext& CDumpContext::operator<<(long value) {
  TRACE("%ld", value);
  (void)value;
  return *this;
}
