// Debug-only diagnostics: trace output, assertions that name source file and
// line, object validity checks and allocations tagged with source file and line.
// In release builds every macro here expands to nothing (VERIFY still evaluates
// its expression); users never see any of it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace diagnostics {

// Where trace text goes: standard error unless a test captures it.
using TraceSink = std::function<void(const std::string&)>;
void SetTraceSink(TraceSink sink);  // an empty function restores standard error
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends finished text to the current sink. Inline, with the sink kept in an
// inline function, so that the memory layer (framework/win32, which this
// library builds on) can trace without a link dependency pointing upwards.
// The sink is never destroyed: blocks and objects still alive at process exit
// are reported after every static destructor has run.
inline TraceSink*& CurrentTraceSink() {
  static TraceSink* sink = nullptr;
  return sink;
}
inline void TraceText(const std::string& text) {
  TraceSink* sink = CurrentTraceSink();
  if (sink && *sink) {
    (*sink)(text);
  } else {
    std::fputs(text.c_str(), stderr);
  }
}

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
#define TRACE(...) ::diagnostics::Trace(__VA_ARGS__)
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
#define TRACE(...) ((void)0)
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
