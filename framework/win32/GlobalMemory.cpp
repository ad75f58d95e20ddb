#include "framework/win32/GlobalMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "framework/win32/Trace.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VISTREL_ASAN 1
#endif

namespace {

// Blocks from this size on are mapped fresh from the system: the pages arrive
// zeroed, so GMEM_ZEROINIT costs nothing, and huge pages cut the page-fault
// cost of a full-page picture by about four.
constexpr std::size_t kMappedBlockSize = std::size_t(1) << 20;
constexpr std::size_t kHugePageSize = std::size_t(2) << 20;
#ifdef VISTREL_ASAN
// Sanitizer builds leave poisoned bytes after every mapped block, so that even
// a read just past a block of a whole number of pages is caught.
constexpr std::size_t kMappedSlack = 64;
#else
constexpr std::size_t kMappedSlack = 0;
#endif

// Movable handles are never 16-byte aligned, so they can equal no block
// address (heap and mapped blocks are at least 16-byte aligned), and they are
// never reused, so a freed handle is told apart from one that never existed.
constexpr std::uintptr_t kMovableTag = 0x8;
constexpr std::uintptr_t kMovableTagMask = 0xF;

struct Block {
  void* address;
  std::size_t size;    // as requested
  std::size_t length;  // bytes mapped; 0 for a heap block
  bool movable;
  unsigned lockCount;
};

// A mapping given back by GlobalFree (or faulted in ahead by PrepareBlock) and
// kept for the next large block. Memory returned to the system can be slow to
// fault in again once the machine has been idle for a few seconds (on virtual
// machines the host takes the pages back); pages kept here stay resident.
struct CachedMapping {
  void* address;
  std::size_t length;
  bool clean;  // every byte is zero (fresh pages); a freed block's are not
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<HGLOBAL, Block> blocks;
  std::vector<CachedMapping> cache;  // oldest first
  std::size_t cachedBytes = 0;
  unsigned preparing = 0;  // PrepareBlock workers still running
  unsigned waitingAtGate = 0;  // of those, the ones held back by HoldPreparedBlocks
  bool held = false;
  std::condition_variable prepared;  // also tells held workers of a release
  std::uintptr_t lastMovableSerial = 0;
  unsigned failCountdown = 0;
  bool failAll = false;
  unsigned long allocationCount = 0;
  unsigned long misuseCount = 0;
};

// Never destroyed: blocks owned by static objects are freed during static
// destruction, and the leak report runs after that.
Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

void TraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceLine([[maybe_unused]] const char* format, ...) {
#ifdef _DEBUG
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  diagnostics::TraceText(text);
#endif
}

bool IsMovableHandleValue(HGLOBAL hMem, const Registry& registry) {
  auto value = reinterpret_cast<std::uintptr_t>(hMem);
  return (value & kMovableTagMask) == kMovableTag && (value >> 4) != 0 &&
         (value >> 4) <= registry.lastMovableSerial;
}

// Counts a discipline fault and reports it. Called with the registry locked.
void ReportBadHandle(Registry& registry, const char* operation, HGLOBAL hMem) {
  ++registry.misuseCount;
  if (IsMovableHandleValue(hMem, registry)) {
    TraceLine("%s: handle %p was already freed\n", operation, hMem);
  } else {
    TraceLine("%s: handle %p is not a global memory block (unknown or already freed)\n", operation,
              hMem);
  }
}

Block* FindBlock(Registry& registry, HGLOBAL hMem) {
  auto it = registry.blocks.find(hMem);
  return it == registry.blocks.end() ? nullptr : &it->second;
}

// The length mapped for a block of this size, 0 when it cannot be mapped.
// Whole huge pages: a tail of small pages would take a fault per 4 KiB, which
// for a block of a dozen huge pages costs as much again as the rest of it.
std::size_t MappedLength(std::size_t size) {
  if (size > SIZE_MAX - kMappedSlack - 3 * kHugePageSize) return 0;
  return (size + kMappedSlack + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
}

// Fresh anonymous pages of the given length (from MappedLength), aligned to a
// huge page so that the whole block can be backed by them; NULL when the
// system has none.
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

void UnmapPages(void* address, std::size_t length) {
#ifdef VISTREL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(address, length);
#endif
  munmap(address, length);
}

// ---- kept mappings ---------------------------------------------------------
// The cache holds at most an eighth of the machine's memory (and 2 GiB): enough
// for the reductions of a large page to reuse each other's pages, bounded so
// that a viewer left open never sits on much of the machine.
std::size_t CacheLimit() {
  static const std::size_t limit = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::size_t physical =
        pages > 0 && pageSize > 0 ? std::size_t(pages) * std::size_t(pageSize) : 0;
    return std::min(physical / 8, std::size_t(2) << 30);
  }();
  return limit;
}

// Drops the oldest kept mappings until the cache is within its limit. Called
// with the registry locked.
void TrimCache(Registry& registry) {
  while (registry.cachedBytes > CacheLimit() && !registry.cache.empty()) {
    const CachedMapping oldest = registry.cache.front();
    registry.cache.erase(registry.cache.begin());
    registry.cachedBytes -= oldest.length;
    UnmapPages(oldest.address, oldest.length);
  }
}

// Keeps a mapping for reuse. Nothing may reach its bytes any more: sanitizer
// builds poison all of it, so a use after free is still caught. Called with
// the registry locked.
void KeepMapping(Registry& registry, const CachedMapping& mapping) {
#ifdef VISTREL_ASAN
  ASAN_POISON_MEMORY_REGION(mapping.address, mapping.length);
#endif
  try {
    registry.cache.push_back(mapping);
  } catch (const std::bad_alloc&) {
    UnmapPages(mapping.address, mapping.length);
    return;
  }
  registry.cachedBytes += mapping.length;
  TrimCache(registry);
}

// The smallest kept mapping of at least `length` bytes, taken out of the
// cache; {NULL} when none is large enough. A larger one is used whole rather
// than cut down, so that the next large block finds it again. Called with the
// registry locked.
CachedMapping TakeMapping(Registry& registry, std::size_t length) {
  auto best = registry.cache.end();
  for (auto it = registry.cache.begin(); it != registry.cache.end(); ++it) {
    if (it->length >= length && (best == registry.cache.end() || it->length < best->length)) {
      best = it;
    }
  }
  if (best == registry.cache.end()) return {nullptr, 0, false};
  const CachedMapping mapping = *best;
  registry.cache.erase(best);
  registry.cachedBytes -= mapping.length;
  return mapping;
}

// Zeroes a band of a block far larger than the last-level cache with streaming
// stores: the zeros go to memory without each line being read first, and they
// push nothing out of the cache that is worth keeping. Fences, so that the
// thread that waits for the band sees the zeros.
void StreamZeros(char* bytes, std::size_t size) {
#if defined(__x86_64__)
  const std::size_t head = std::min(size, (64 - (reinterpret_cast<std::uintptr_t>(bytes) & 63)) & 63);
  std::memset(bytes, 0, head);
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = head;
  for (; i + 64 <= size; i += 64) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(bytes + i), zero);
    _mm_stream_si128(reinterpret_cast<__m128i*>(bytes + i + 16), zero);
    _mm_stream_si128(reinterpret_cast<__m128i*>(bytes + i + 32), zero);
    _mm_stream_si128(reinterpret_cast<__m128i*>(bytes + i + 48), zero);
  }
  std::memset(bytes + i, 0, size - i);
  _mm_sfence();
#else
  std::memset(bytes, 0, size);
#endif
}

// Clears a reused mapping. One core clears about 13 GB/s here and all of them
// several times that, so a block of a huge picture is cleared with streaming
// stores on worker threads (one per 32 MiB, up to one per core), each taking
// the next piece of 16 MiB as it finishes one (a thread that shares its core
// with another program holds up the rest by a piece at most); threads that
// cannot be started leave their pieces to the others.
void ClearBytes(void* address, std::size_t size) {
  constexpr std::size_t kBand = std::size_t(32) << 20;
  constexpr std::size_t kPiece = std::size_t(16) << 20;
  if (size < global_memory::kStreamedBlockBytes) {
    std::memset(address, 0, size);
    return;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::max<std::size_t>(1, std::min<std::size_t>(cores, size / kBand));
  auto* bytes = static_cast<char*>(address);
  const std::size_t pieces = (size + kPiece - 1) / kPiece;
  std::atomic<std::size_t> nextPiece{0};
  auto work = [&] {
    for (std::size_t p = nextPiece++; p < pieces; p = nextPiece++)
      StreamZeros(bytes + p * kPiece, std::min(kPiece, size - p * kPiece));
  };
  std::vector<std::thread> workers;
  try {
    workers.reserve(threads - 1);
    while (workers.size() + 1 < threads) workers.emplace_back(work);
  } catch (const std::exception&) {
    // No memory or no thread to be had: the threads there are clear the rest.
  }
  work();
  for (std::thread& worker : workers) worker.join();
}

// Storage for a mapped block of `size` bytes: a kept mapping when one is large
// enough, else fresh pages. Runs without the registry's lock (zeroing a large
// block takes a while), taking it only to reach the cache.
void* AcquireMapping(Registry& registry, std::unique_lock<std::mutex>& lock, std::size_t size,
                     bool zero, std::size_t& length) {
  length = MappedLength(size);
  if (length == 0) return nullptr;
  const CachedMapping kept = TakeMapping(registry, length);
  lock.unlock();
  void* address = kept.address;
  if (address) {
    length = kept.length;
#ifdef VISTREL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(address, size);
#endif
    if (zero && !kept.clean) ClearBytes(address, size);
  } else {
    address = MapPages(length);
  }
#ifdef VISTREL_ASAN
  if (address) ASAN_POISON_MEMORY_REGION(static_cast<char*>(address) + size, length - size);
#endif
  lock.lock();
  return address;
}

// Called with the registry locked. A block freed while still locked is not
// kept: whoever holds its address then faults on it instead of reading a
// later block's bytes.
void ReleaseStorage(Registry& registry, const Block& block) {
  if (!block.length) {
    std::free(block.address);
  } else if (block.lockCount != 0) {
    UnmapPages(block.address, block.length);
  } else {
    KeepMapping(registry, {block.address, block.length, false});
  }
}

#ifdef _DEBUG
// After every static destructor (see Diagnostics.cpp): blocks that static
// objects free on their way out are not reported.
__attribute__((destructor)) void ReportBlocksAtExit() {
  Registry& registry = TheRegistry();
  if (registry.blocks.empty()) return;
  TraceLine("Detected %zu global memory block(s) still allocated at exit:\n",
            registry.blocks.size());
  for (const auto& [handle, block] : registry.blocks) {
    TraceLine("  handle %p: %zu bytes%s\n", handle, block.size, block.movable ? "" : " (fixed)");
  }
}
#endif

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, std::size_t dwBytes) {
  Registry& registry = TheRegistry();
  std::unique_lock<std::mutex> lock(registry.mutex);
  ++registry.allocationCount;
  if (registry.failAll) return NULL;
  if (registry.failCountdown != 0 && --registry.failCountdown == 0) return NULL;

  const bool movable = (uFlags & GMEM_MOVEABLE) != 0;
  const bool zero = (uFlags & GMEM_ZEROINIT) != 0;
  // Heap blocks have at least one byte so that even an empty block has an
  // address of its own.
  Block block{nullptr, dwBytes, 0, movable, 0};
  if (dwBytes >= kMappedBlockSize) {
    block.address = AcquireMapping(registry, lock, dwBytes, zero, block.length);
  } else if (zero) {
    block.address = std::calloc(1, dwBytes ? dwBytes : 1);
  } else {
    block.address = std::malloc(dwBytes ? dwBytes : 1);
#ifdef _DEBUG
    // Uncleared bytes are not zero in debug builds, so code that forgets to
    // write them shows it.
    if (block.address) std::memset(block.address, 0xCD, dwBytes);
#endif
  }
  if (!block.address) return NULL;

  HGLOBAL handle = block.address;
  if (movable) {
    handle = reinterpret_cast<HGLOBAL>((++registry.lastMovableSerial << 4) | kMovableTag);
  }
  try {
    registry.blocks.emplace(handle, block);
  } catch (const std::bad_alloc&) {
    ReleaseStorage(registry, block);
    return NULL;
  }
  return handle;
}

LPVOID GlobalLock(HGLOBAL hMem) {
  if (!hMem) return NULL;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  Block* block = FindBlock(registry, hMem);
  if (!block) {
    ReportBadHandle(registry, "GlobalLock", hMem);
    return NULL;
  }
  ++block->lockCount;
  return block->address;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  if (!hMem) return FALSE;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  Block* block = FindBlock(registry, hMem);
  if (!block) {
    ReportBadHandle(registry, "GlobalUnlock", hMem);
    return FALSE;
  }
  if (block->lockCount == 0) {
    ++registry.misuseCount;
    TraceLine("GlobalUnlock: handle %p is not locked\n", hMem);
    return FALSE;
  }
  --block->lockCount;
  return block->lockCount != 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL hMem) {
  if (!hMem) return 0;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  Block* block = FindBlock(registry, hMem);
  if (!block) {
    ReportBadHandle(registry, "GlobalSize", hMem);
    return 0;
  }
  return block->size;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (!hMem) return NULL;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  auto it = registry.blocks.find(hMem);
  if (it == registry.blocks.end()) {
    ReportBadHandle(registry, "GlobalFree", hMem);
    return hMem;
  }
  if (it->second.lockCount != 0) {
    // Freed all the same, as the platform does; whoever still holds the
    // address has a fault to fix, and the report names the handle.
    ++registry.misuseCount;
    TraceLine("GlobalFree: handle %p is still locked (%u lock(s))\n", hMem, it->second.lockCount);
  }
  ReleaseStorage(registry, it->second);
  registry.blocks.erase(it);
  return NULL;
}

// ---- the block that holds an address -------------------------------------------------
// A walk over every live block: few blocks are alive at once, and the one
// caller (the rotation) runs once per picture, not per pixel.

BOOL FindGlobalBlockHolding(const void* address, GlobalBlockExtent* pExtent) {
  if (address == nullptr) return FALSE;
  const auto wanted = reinterpret_cast<std::uintptr_t>(address);
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  for (const auto& entry : registry.blocks) {
    const Block& block = entry.second;
    const auto begin = reinterpret_cast<std::uintptr_t>(block.address);
    const bool holds = block.size == 0 ? wanted == begin : wanted >= begin && wanted - begin < block.size;
    if (!holds) continue;
    if (pExtent) {
      pExtent->begin = static_cast<const BYTE*>(block.address);
      pExtent->end = pExtent->begin + block.size;
    }
    return TRUE;
  }
  return FALSE;
}

namespace global_memory {

void PrepareBlock(std::size_t bytes) {
  constexpr std::size_t kLargestPrepared = std::size_t(256) << 20;
  if (bytes < kMappedBlockSize || bytes > kLargestPrepared) return;
  const std::size_t length = MappedLength(bytes);
  Registry& registry = TheRegistry();
  {
    std::lock_guard<std::mutex> guard(registry.mutex);
    if (length > CacheLimit()) return;
    for (const CachedMapping& kept : registry.cache) {
      if (kept.length >= length) return;  // already at hand
    }
    ++registry.preparing;
  }
  auto prepare = [&registry, length] {
    {
      std::unique_lock<std::mutex> lock(registry.mutex);
      ++registry.waitingAtGate;
      registry.prepared.notify_all();
      registry.prepared.wait(lock, [&registry] { return !registry.held; });
      --registry.waitingAtGate;
    }
    void* address = MapPages(length);
    // Writing the zeros faults every page in now, on this thread, instead of
    // during the first use; the pages stay zero, so that use clears nothing.
    if (address) std::memset(address, 0, length);
    std::lock_guard<std::mutex> guard(registry.mutex);
    if (address) KeepMapping(registry, {address, length, true});
    --registry.preparing;
    registry.prepared.notify_all();
  };
  try {
    std::thread(prepare).detach();
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> guard(registry.mutex);
    --registry.preparing;  // no thread: the block is simply mapped when asked for
    registry.prepared.notify_all();
  }
}

void HoldPreparedBlocks() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  registry.held = true;
}

void ReleasePreparedBlocks() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  registry.held = false;
  registry.prepared.notify_all();
}

void WaitUntilPreparationsHeld(unsigned count) {
  Registry& registry = TheRegistry();
  std::unique_lock<std::mutex> lock(registry.mutex);
  registry.prepared.wait(lock, [&registry, count] { return registry.waitingAtGate >= count; });
}

void WaitForPreparedBlocks() {
  Registry& registry = TheRegistry();
  std::unique_lock<std::mutex> lock(registry.mutex);
  registry.prepared.wait(lock, [&registry] { return registry.preparing == 0; });
}

std::size_t CachedMappingBytes() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  return registry.cachedBytes;
}

void DropCachedMappings() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  for (const CachedMapping& kept : registry.cache) UnmapPages(kept.address, kept.length);
  registry.cache.clear();
  registry.cachedBytes = 0;
}

void FailAllocation(unsigned n) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  registry.failCountdown = n;
}

void FailAllAllocations(bool on) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  registry.failAll = on;
}

unsigned long AllocationCount() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  return registry.allocationCount;
}

std::size_t LiveBlockCount() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  return registry.blocks.size();
}

unsigned LockCount(HGLOBAL hMem) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  Block* block = FindBlock(registry, hMem);
  return block ? block->lockCount : 0;
}

unsigned long MisuseCount() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  return registry.misuseCount;
}

}  // namespace global_memory
