// The handle registry: every live block with its size, kind and lock count,
// the checks of the lock discipline and the test seams that count. Small
// blocks come from the heap, large ones from the mapping cache
// (MappingCache.h): their pages arrive zeroed, so GMEM_ZEROINIT costs nothing,
// and huge pages cut the page-fault cost of a full-page picture by about four.
#include "framework/win32/GlobalMemory.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "framework/win32/MappingCache.h"
#include "framework/win32/Trace.h"

namespace {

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

struct Registry {
  std::mutex mutex;
  std::unordered_map<HGLOBAL, Block> blocks;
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

// A block freed while still locked is not kept: whoever holds its address then faults on it instead of reading a
// later block's bytes.
void ReleaseStorage(const Block& block) {
  if (!block.length) {
    std::free(block.address);
  } else {
    mapping_cache::Release(block.address, block.length, block.lockCount == 0);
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
  if (dwBytes >= mapping_cache::kMappedBlockSize) {
    // Without the registry's lock: clearing a reused block takes a while.
    lock.unlock();
    block.address = mapping_cache::Acquire(dwBytes, zero, &block.length);
    lock.lock();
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
    ReleaseStorage(block);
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
  ReleaseStorage(it->second);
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
