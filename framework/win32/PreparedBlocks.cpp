// Blocks prepared ahead of their allocation, and the gate that holds the
// preparations back while the program's first window is built.
#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "framework/win32/GlobalMemory.h"
#include "framework/win32/MappingCache.h"
#include "framework/win32/WorkerThreads.h"

namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable changed;  // a preparation finished, reached the gate, or the gate opened
  bool held = false;
  unsigned running = 0;  // preparations not yet finished
  unsigned waiting = 0;  // of those, the ones held back at the gate
};

Gate& TheGate() {
  static auto* gate = new Gate;
  return *gate;
}

// Memory the system could hand out now without swapping, in bytes (the
// MemAvailable of /proc/meminfo); 0 when it cannot tell.
std::size_t AvailableMemory() {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (!file) return 0;
  char line[128];
  unsigned long long kib = 0;
  while (std::fgets(line, sizeof line, file)) {
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) break;
  }
  std::fclose(file);
  return std::size_t(kib) * 1024;
}

// Pages of this much and more are faulted in by several threads.
constexpr std::size_t kPieceBytes = std::size_t(64) << 20;
constexpr unsigned kMostFaultingThreads = 4;

// Faults in every page of a fresh mapping, which stays zero: the kernel
// populates it in one call where it can (400 MB of huge pages in about 12 ms
// here, half the time of writing the zeros again), else one write per small
// page does it.
void FaultIn(char* address, std::size_t length) {
  auto piece = [address, length](std::size_t p) {
    char* begin = address + p * kPieceBytes;
    const std::size_t bytes = std::min(kPieceBytes, length - p * kPieceBytes);
#ifdef MADV_POPULATE_WRITE
    if (madvise(begin, bytes, MADV_POPULATE_WRITE) == 0) return;
#endif
    for (std::size_t i = 0; i < bytes; i += 4096) begin[i] = 0;
  };
  const std::size_t pieces = (length + kPieceBytes - 1) / kPieceBytes;
  // A block of a few pieces is faulted in on this thread alone; beyond that
  // a few threads share the work (more contend for the same page tables).
  const unsigned threads = std::min(kMostFaultingThreads, worker_threads::HardwareThreads());
  worker_threads::RunPieces(pieces > 4 ? threads : 1, pieces, piece);
}

// `reserved`: the mapping already counts as being prepared (the gate was open
// when it was asked for); else it waits at the gate and then asks.
void Prepare(std::size_t length, bool reserved) {
  Gate& gate = TheGate();
  if (!reserved) {
    std::unique_lock<std::mutex> lock(gate.mutex);
    ++gate.waiting;
    gate.changed.notify_all();
    gate.changed.wait(lock, [&gate] { return !gate.held; });
    --gate.waiting;
  }
  // A later picture may have made this one's block unnecessary meanwhile.
  if (reserved || mapping_cache::BeginPreparing(length)) {
    void* address = mapping_cache::MapPages(length);
    if (address) FaultIn(static_cast<char*>(address), length);
    mapping_cache::EndPreparing(address, length);
  }
  std::lock_guard<std::mutex> guard(gate.mutex);
  --gate.running;
  gate.changed.notify_all();
}

}  // namespace

namespace global_memory {

void ExpectLargestBlock(std::size_t bytes) {
  const std::size_t length = bytes >= mapping_cache::kMappedBlockSize ? mapping_cache::MappedLength(bytes) : 0;
  mapping_cache::SetLargestBlock(length);
  // Prepared where the memory allows: within the cache's ceiling, and no more
  // than half of what the system has to spare now.
  if (length == 0 || length > mapping_cache::CeilingBytes() || length > AvailableMemory() / 2) return;
  Gate& gate = TheGate();
  bool reserved = false;
  {
    std::lock_guard<std::mutex> guard(gate.mutex);
    // With the gate open the mapping counts as being prepared from now on, so
    // that an allocation of it right after this waits for it rather than
    // faulting in a second one beside it. A held preparation is not counted
    // until the gate opens: nothing may wait for it before then.
    if (!gate.held) {
      if (!mapping_cache::BeginPreparing(length)) return;  // at hand already
      reserved = true;
    }
    ++gate.running;
  }
  try {
    std::thread(Prepare, length, reserved).detach();
  } catch (const std::system_error&) {
    if (reserved) mapping_cache::EndPreparing(nullptr, length);
    std::lock_guard<std::mutex> guard(gate.mutex);
    --gate.running;  // no thread: the block is simply mapped when asked for
    gate.changed.notify_all();
  }
}

void HoldPreparedBlocks() {
  Gate& gate = TheGate();
  std::lock_guard<std::mutex> guard(gate.mutex);
  gate.held = true;
}

void ReleasePreparedBlocks() {
  Gate& gate = TheGate();
  std::lock_guard<std::mutex> guard(gate.mutex);
  gate.held = false;
  gate.changed.notify_all();
}

void WaitUntilPreparationsHeld(unsigned count) {
  Gate& gate = TheGate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  gate.changed.wait(lock, [&gate, count] { return gate.waiting >= count; });
}

void WaitForPreparedBlocks() {
  Gate& gate = TheGate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  gate.changed.wait(lock, [&gate] { return gate.running == 0; });
}

void ForgetLargestBlock() { mapping_cache::ForgetLargestBlock(); }

}  // namespace global_memory
