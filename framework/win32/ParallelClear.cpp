#include "framework/win32/ParallelClear.h"

#include <algorithm>
#include <cstring>

#include "framework/win32/GlobalMemory.h"
#include "framework/win32/StreamingStores.h"
#include "framework/win32/WorkerThreads.h"

// One core clears about 13 GB/s here and all of them several times that, so
// a block of a huge picture is cleared with streaming stores (the zeros go to
// memory without each line being read first, and they push nothing out of the
// cache that is worth keeping) on worker threads, one per 32 MiB, up to one
// per core, each taking the next piece of 16 MiB as it finishes one. Every
// piece ends with a fence, so that the thread that waits for the clear sees
// the zeros.
namespace {
constexpr std::size_t kBand = std::size_t(32) << 20;
constexpr std::size_t kPiece = std::size_t(16) << 20;
}  // namespace

void ClearBlockBytes(void* address, std::size_t size) {
  if (size < global_memory::kStreamedBlockBytes) {
    std::memset(address, 0, size);
    return;
  }
  auto* bytes = static_cast<char*>(address);
  const unsigned threads = unsigned(std::min<std::size_t>(worker_threads::HardwareThreads(), size / kBand));
  auto piece = [bytes, size](std::size_t p) {
    streaming::ZeroBytes(bytes + p * kPiece, std::min(kPiece, size - p * kPiece));
    streaming::Fence();
  };
  worker_threads::RunPieces(threads, (size + kPiece - 1) / kPiece, piece);
}
