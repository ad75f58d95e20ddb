// CObject and runtime-class records: dynamic creation by record, the kind test,
// debug validity checks and tagged allocation.
#pragma once

#include <cstddef>

#include "framework/core/Diagnostics.h"
#include "framework/win32/WinTypes.h"

class CObject;

// One record per class that declares it: its name, its base's record and, for
// classes that support dynamic creation, a function that makes a new object.
struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  const CRuntimeClass* m_pBaseClass;
  CObject* (*m_pfnCreateObject)();

  // A new object of this class (heap, owned by the caller), or NULL when the
  // class does not support dynamic creation.
  CObject* CreateObject() const;
  // TRUE when this class is pBase or derives from it.
  BOOL IsDerivedFrom(const CRuntimeClass* pBase) const;
};

class CDumpContext;

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

  // Debug diagnostics; the base checks nothing and dumps the class name.
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;

  // Every framework object's memory is tracked in debug builds; DEBUG_NEW
  // (Diagnostics.h) adds the source file and line.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const char* file, int line);
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, const char* file, int line) noexcept;

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
};

// Text sink for Dump; trace output in debug builds.
class CDumpContext {
 public:
  CDumpContext& operator<<(const char* text);
  CDumpContext& operator<<(long value);
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                              \
 public:                                                         \
  static const CRuntimeClass class##class_name;                  \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, pfnNew)          \
  const CRuntimeClass class_name::class##class_name = {                       \
      #class_name, int(sizeof(class_name)), RUNTIME_CLASS(base_class_name), pfnNew}; \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                    \
  CObject* class_name::CreateObject() { return DEBUG_NEW class_name; }     \
  IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, class_name::CreateObject)
