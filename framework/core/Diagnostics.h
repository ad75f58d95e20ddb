// Debug-only diagnostics: trace output (framework/win32/Trace.h), assertions that
// name source file and line, object validity checks and allocations tagged with
// source file and line.
// In release builds every macro here expands to nothing (VERIFY still evaluates
// its expression); users never see any of it.
#pragma once

#include <cstddef>

#include "framework/win32/Trace.h"

namespace diagnostics {

// Called by a failed ASSERT: traces "file(line): assertion failed: expr" and,
// unless a test has turned that off, aborts.
void AssertFailed(const char* file, int line, const char* expression);
void SetAbortOnAssert(bool on);
unsigned long AssertionFailureCount();

// Tagged heap allocations (DEBUG_NEW): counted per source so that a leak names
// where the object was made. A null file is an untagged allocation (plain new
// of a framework object); it is tracked all the same. TaggedNew raises
// std::bad_alloc like operator new. TaggedDelete accepts NULL and only what
// TaggedNew gave: any other pointer is reported through the trace and left alone.
// Debug builds list the allocations still alive at process exit.
void* TaggedNew(std::size_t size, const char* file, int line);
void TaggedDelete(void* p) noexcept;
std::size_t LiveTaggedAllocations();

}  // namespace diagnostics

#ifdef _DEBUG
#define ASSERT(expr) ((expr) ? (void)0 : ::diagnostics::AssertFailed(__FILE__, __LINE__, #expr))
#define VERIFY(expr) ASSERT(expr)
// Object validity check: calls the object's AssertValid.
#define ASSERT_VALID(pObj) \
  do {                      \
    ASSERT((pObj) != nullptr); \
    (pObj)->AssertValid();  \
  } while (0)
#define ASSERT_KINDOF(class_name, pObj) ASSERT((pObj)->IsKindOf(RUNTIME_CLASS(class_name)))
#else
#define ASSERT(expr) ((void)0)
#define VERIFY(expr) ((void)(expr))
#define ASSERT_VALID(pObj) ((void)0)
#define ASSERT_KINDOF(class_name, pObj) ((void)0)
#endif

// Tagged allocation of framework objects: `DEBUG_NEW CMainFrame` in debug builds
// passes the file and line to CObject's operator new, which records them until
// the object is deleted; release builds use plain new.
#ifdef _DEBUG
#define DEBUG_NEW new (__FILE__, __LINE__)
#else
#define DEBUG_NEW new
#endif
