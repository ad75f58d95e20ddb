#include "framework/core/Diagnostics.h"

#include <cstdlib>
#include <map>
#include <new>

namespace diagnostics {
namespace {

bool g_abortOnAssert = true;
unsigned long g_assertionFailures = 0;

struct Tag {
  std::size_t size;
  const char* file;  // null for an untagged allocation
  int line;
};

// Never destroyed: framework objects held by static objects are deleted during
// static destruction, after which the leak report below still reads the map.
std::map<void*, Tag>& LiveTags() {
  static auto* tags = new std::map<void*, Tag>;
  return *tags;
}

#ifdef _DEBUG
// A destructor function runs after all static destructors, so objects that the
// application object deletes on its way out are not reported.
__attribute__((destructor)) void ReportTaggedLeaks() {
  const auto& tags = LiveTags();
  if (tags.empty()) return;
  Trace("Detected %zu framework object(s) still allocated at exit:\n", tags.size());
  for (const auto& [address, tag] : tags) {
    if (tag.file) {
      Trace("  %s(%d): %zu bytes at %p\n", tag.file, tag.line, tag.size, address);
    } else {
      Trace("  (untagged): %zu bytes at %p\n", tag.size, address);
    }
  }
}
#endif

}  // namespace

void AssertFailed(const char* file, int line, const char* expression) {
  ++g_assertionFailures;
  Trace("%s(%d): assertion failed: %s\n", file ? file : "?", line, expression ? expression : "");
  if (g_abortOnAssert) std::abort();
}

void SetAbortOnAssert(bool on) { g_abortOnAssert = on; }

unsigned long AssertionFailureCount() { return g_assertionFailures; }

void* TaggedNew(std::size_t size, const char* file, int line) {
  // malloc, not ::operator new: whoever replaces the global operator new with
  // a tagged one must not recurse into it.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  try {
    LiveTags()[p] = Tag{size, file, line};
  } catch (...) {
    std::free(p);
    throw;
  }
  return p;
}

void TaggedDelete(void* p) noexcept {
  if (!p) return;
  auto& tags = LiveTags();
  auto it = tags.find(p);
  if (it == tags.end()) {
    // Not ours to free: freeing it would corrupt whichever heap it came from.
#ifdef _DEBUG
    Trace("TaggedDelete: %p was not allocated by TaggedNew; left alone\n", p);
#endif
    return;
  }
  tags.erase(it);
  std::free(p);
}

std::size_t LiveTaggedAllocations() { return LiveTags().size(); }

}  // namespace diagnostics
