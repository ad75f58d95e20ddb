#include "framework/win32/MappingCache.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ParallelClear.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VISTREL_ASAN 1
#endif

namespace mapping_cache {
namespace {

constexpr std::size_t kHugePageSize = std::size_t(2) << 20;
#ifdef VISTREL_ASAN
// Sanitizer builds leave poisoned bytes after every mapped block, so that even
// a read just past a block of a whole number of pages is caught.
constexpr std::size_t kMappedSlack = 64;
#else
constexpr std::size_t kMappedSlack = 0;
#endif

struct KeptMapping {
  void* address;
  std::size_t length;
  bool clean;  // every byte is zero (fresh pages); a freed block's are not
};

struct Cache {
  std::mutex mutex;
  std::vector<KeptMapping> kept;  // oldest first
  std::size_t keptBytes = 0;
  std::size_t limit = CeilingBytes();
  // Lengths of the mappings being prepared; an allocation that one of them
  // serves waits for it rather than faulting in pages of its own beside it.
  std::vector<std::size_t> preparing;
  std::condition_variable prepared;
};

// Never destroyed: blocks owned by static objects are freed during static
// destruction.
Cache& TheCache() {
  static auto* cache = new Cache;
  return *cache;
}

void UnmapPages(void* address, std::size_t length) {
#ifdef VISTREL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(address, length);
#endif
  munmap(address, length);
}

// Takes kept mappings out until the rest is within the limit: each one
// larger than the limit, then the smallest first (a freed one before a clean
// one of the same length), so that what stays serves the largest block.
// Called with the cache locked; the caller unmaps what comes back, unlocked.
std::vector<KeptMapping> TakeExcess(Cache& cache) {
  std::vector<KeptMapping> excess;
  while (cache.keptBytes > cache.limit && !cache.kept.empty()) {
    auto victim = cache.kept.begin();
    for (auto it = cache.kept.begin(); it != cache.kept.end(); ++it) {
      const bool itFits = it->length <= cache.limit, victimFits = victim->length <= cache.limit;
      if (itFits != victimFits) {
        if (!itFits) victim = it;
      } else if (itFits ? it->length < victim->length || (it->length == victim->length && victim->clean && !it->clean)
                        : it->length > victim->length) {
        victim = it;
      }
    }
    try {
      excess.push_back(*victim);
    } catch (const std::bad_alloc&) {
      UnmapPages(victim->address, victim->length);
    }
    cache.keptBytes -= victim->length;
    cache.kept.erase(victim);
  }
  return excess;
}

void UnmapAll(const std::vector<KeptMapping>& mappings) {
  for (const KeptMapping& mapping : mappings) UnmapPages(mapping.address, mapping.length);
}

// Keeps a mapping for reuse, then trims to the limit. Nothing may reach its
// bytes any more: sanitizer builds poison all of it, so a use after free is
// still caught. Called with the cache locked.
std::vector<KeptMapping> Keep(Cache& cache, const KeptMapping& mapping) {
#ifdef VISTREL_ASAN
  ASAN_POISON_MEMORY_REGION(mapping.address, mapping.length);
#endif
  try {
    cache.kept.push_back(mapping);
  } catch (const std::bad_alloc&) {
    UnmapPages(mapping.address, mapping.length);
    return {};
  }
  cache.keptBytes += mapping.length;
  return TakeExcess(cache);
}

// The smallest kept mapping of at least `length` bytes (a clean one before a
// freed one of the same length), taken out of the cache; {NULL} when none is
// large enough. A larger one is used whole rather than cut down, so that the
// next large block finds it again. Called with the cache locked.
KeptMapping Take(Cache& cache, std::size_t length) {
  auto best = cache.kept.end();
  for (auto it = cache.kept.begin(); it != cache.kept.end(); ++it) {
    if (it->length < length) continue;
    if (best == cache.kept.end() || it->length < best->length ||
        (it->length == best->length && it->clean && !best->clean))
      best = it;
  }
  if (best == cache.kept.end()) return {nullptr, 0, false};
  const KeptMapping mapping = *best;
  cache.kept.erase(best);
  cache.keptBytes -= mapping.length;
  return mapping;
}

bool KeptOrPreparing(const Cache& cache, std::size_t length) {
  for (const KeptMapping& mapping : cache.kept)
    if (mapping.length >= length) return true;
  for (std::size_t being : cache.preparing)
    if (being >= length) return true;
  return false;
}

bool BeingPrepared(const Cache& cache, std::size_t length) {
  for (std::size_t being : cache.preparing)
    if (being >= length) return true;
  return false;
}

}  // namespace

std::size_t CeilingBytes() {
  static const std::size_t ceiling = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::size_t physical = pages > 0 && pageSize > 0 ? std::size_t(pages) * std::size_t(pageSize) : 0;
    return std::min(physical / 8, std::size_t(2) << 30);
  }();
  return ceiling;
}

std::size_t MappedLength(std::size_t size) {
  // Whole huge pages: a tail of small pages would take a fault per 4 KiB, which
  // for a block of a dozen huge pages costs as much again as the rest of it.
  if (size > SIZE_MAX - kMappedSlack - 3 * kHugePageSize) return 0;
  return (size + kMappedSlack + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
}

void* MapPages(std::size_t length) {
  const std::size_t reserved = length + kHugePageSize;
  void* base = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t start = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
  if (start > begin) munmap(base, start - begin);
  const std::uintptr_t end = start + length;
  if (begin + reserved > end) munmap(reinterpret_cast<void*>(end), begin + reserved - end);
  void* address = reinterpret_cast<void*>(start);
  madvise(address, length, MADV_HUGEPAGE);  // advice only: failure changes nothing
  return address;
}

void* Acquire(std::size_t size, bool zero, std::size_t* length) {
  *length = MappedLength(size);
  if (*length == 0) return nullptr;
  Cache& cache = TheCache();
  KeptMapping kept{nullptr, 0, false};
  {
    std::unique_lock<std::mutex> lock(cache.mutex);
    for (;;) {
      kept = Take(cache, *length);
      if (kept.address || !BeingPrepared(cache, *length)) break;
      cache.prepared.wait(lock);
    }
  }
  void* address = kept.address;
  if (address) {
    *length = kept.length;
#ifdef VISTREL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(address, size);
#endif
    if (zero && !kept.clean) ClearBlockBytes(address, size);
  } else {
    address = MapPages(*length);
  }
#ifdef VISTREL_ASAN
  if (address) ASAN_POISON_MEMORY_REGION(static_cast<char*>(address) + size, *length - size);
#endif
  return address;
}

void Release(void* address, std::size_t length, bool keep) {
  if (!keep) {
    UnmapPages(address, length);
    return;
  }
  Cache& cache = TheCache();
  std::vector<KeptMapping> excess;
  {
    std::lock_guard<std::mutex> guard(cache.mutex);
    excess = Keep(cache, {address, length, false});
  }
  UnmapAll(excess);
}

void SetLargestBlock(std::size_t length) {
  Cache& cache = TheCache();
  std::vector<KeptMapping> excess;
  {
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.limit = std::min(length, CeilingBytes());
    excess = TakeExcess(cache);
  }
  UnmapAll(excess);
}

void ForgetLargestBlock() { SetLargestBlock(CeilingBytes()); }

bool BeginPreparing(std::size_t length) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> guard(cache.mutex);
  if (length == 0 || length > cache.limit || KeptOrPreparing(cache, length)) return false;
  try {
    cache.preparing.push_back(length);
  } catch (const std::bad_alloc&) {
    return false;  // nothing prepared: the block is mapped when asked for
  }
  return true;
}

void EndPreparing(void* address, std::size_t length) {
  Cache& cache = TheCache();
  std::vector<KeptMapping> excess;
  {
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.preparing.erase(std::find(cache.preparing.begin(), cache.preparing.end(), length));
    if (address) excess = Keep(cache, {address, length, true});
    cache.prepared.notify_all();
  }
  UnmapAll(excess);
}

}  // namespace mapping_cache

namespace global_memory {

std::size_t CachedMappingBytes() {
  mapping_cache::Cache& cache = mapping_cache::TheCache();
  std::lock_guard<std::mutex> guard(cache.mutex);
  return cache.keptBytes;
}

void DropCachedMappings() {
  mapping_cache::Cache& cache = mapping_cache::TheCache();
  std::vector<mapping_cache::KeptMapping> all;
  {
    std::lock_guard<std::mutex> guard(cache.mutex);
    all.swap(cache.kept);
    cache.keptBytes = 0;
  }
  mapping_cache::UnmapAll(all);
}

}  // namespace global_memory
