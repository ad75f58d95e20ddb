// Large pictures are reduced by several threads, each over a band of reduced
// rows: one core fills a 40000 × 40000 page's "100%" copy at the speed it
// writes memory, all of them several times faster. A 600-dpi A4 page (35 Mpx)
// stays on one thread: it takes 0.3 to 2.5 ms there, and on a busy machine
// threads that wait for a core lose more than they share.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "document/GreyReductionBands.h"
#include "document/GreyReductionKnobs.h"
#include "document/GreyReductionLoopKit.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/StreamingStores.h"
#include "framework/win32/WorkerThreads.h"

namespace grey_reduction {
namespace {

constexpr std::uint64_t kDefaultThresholdPixels = std::uint64_t(64) << 20;
// One thread for every so many source pixels, up to one per hardware thread:
// eight just above the threshold, all of them for the 40000² page.
constexpr std::uint64_t kPixelsPerThread = std::uint64_t(8) << 20;
// Bands narrower than this are not worth a thread.
constexpr LONG kLeastRowsPerBand = 16;
// Bands per thread, where the rows allow.
constexpr LONG kBandsPerThread = 4;

std::atomic<std::uint64_t> thresholdPixels{kDefaultThresholdPixels};
std::atomic<unsigned> maxThreads{0};
std::atomic<LONG> leastRowsPerBand{kLeastRowsPerBand};

// Outputs are streamed from the size on which the memory layer clears their
// block with streaming stores too, so that the lines of such a block are never
// read back from memory only to be overwritten. The A4 page's copies (up to
// 35 MB), which the paint reads again from the cache, keep ordinary stores.
constexpr std::uint64_t kDefaultStreamedBytes = global_memory::kStreamedBlockBytes;
std::atomic<std::uint64_t> streamedBytes{kDefaultStreamedBytes};

// Rows are zeroed ahead of the loop (RowZeroing) from the size on which a
// block cleared whole beforehand has left the core's cache by the time the
// loop gets to most of its rows: there the zeroing brings the lines in without
// reading them, and the loop's stores find them. A smaller block is cleared by
// the memory layer and is still in the cache when it is filled.
constexpr std::uint64_t kDefaultZeroAheadBytes = std::uint64_t(4) << 20;
std::atomic<std::uint64_t> zeroAheadBytes{kDefaultZeroAheadBytes};

// A band's loop and, for a streamed job, the fence that publishes its stores
// before the thread that waits for it goes on.
void RunBand(Loop loop, const Job& part) {
  loop(part);
  if (part.streamed) FenceStreamedBytes();
}

}  // namespace

void RowZeroing::ZeroFrom(LONG j) {
  const std::int64_t rows = std::max<std::int64_t>(1, std::int64_t(kZeroAheadBytes / job_.stride));
  const LONG to = LONG(std::min<std::int64_t>(job_.endRow, std::int64_t(j) + rows));
  std::memset(job_.pixels + std::size_t(zeroedTo_) * job_.stride, 0, std::size_t(to - zeroedTo_) * job_.stride);
  zeroedTo_ = to;
}

std::uint64_t SetStreamedBytes(std::uint64_t bytes) { return streamedBytes.exchange(bytes); }

bool StreamedOutput(std::uint64_t pixelBytes) { return pixelBytes >= streamedBytes.load(); }

std::uint64_t SetZeroAheadBytes(std::uint64_t bytes) { return zeroAheadBytes.exchange(bytes); }

bool ZeroesAhead(std::uint64_t pixelBytes) { return pixelBytes >= zeroAheadBytes.load() && !StreamedOutput(pixelBytes); }

void StreamBytes(BYTE* to, const BYTE* from, std::size_t n) { streaming::CopyBytes(to, from, n); }

void FenceStreamedBytes() { streaming::Fence(); }

Threading SetThreading(Threading threading) {
  Threading before = {thresholdPixels.load(), maxThreads.load(), leastRowsPerBand.load()};
  thresholdPixels = threading.thresholdPixels;
  maxThreads = threading.maxThreads;
  leastRowsPerBand = std::max<LONG>(1, threading.leastRowsPerBand);
  return before;
}

void RunInBands(Loop loop, const Job& job) {
  // The size test first: most pictures stay on this thread, and for them
  // nothing else is worked out.
  const std::uint64_t pixels = std::uint64_t(job.sourceWidth) * std::uint64_t(job.sourceHeight);
  const LONG rows = job.endRow - job.firstRow;
  if (pixels <= thresholdPixels.load() || rows / leastRowsPerBand.load() < 2) {
    RunBand(loop, job);
    return;
  }
  unsigned threads = maxThreads.load();
  if (threads == 0) threads = worker_threads::HardwareThreads();
  if (thresholdPixels.load() >= kDefaultThresholdPixels)
    threads = unsigned(std::min<std::uint64_t>(threads, std::max<std::uint64_t>(1, pixels / kPixelsPerThread)));
  // Threads only for sources that take tens of milliseconds on one core, and
  // for bands of some rows.
  threads = unsigned(std::min<LONG>(LONG(std::min(threads, 64u)), std::max<LONG>(1, rows / leastRowsPerBand)));
  if (threads <= 1) {
    RunBand(loop, job);
    return;
  }

  // More bands than threads, each thread taking the next band as it finishes
  // one: a thread that shares its core with another program then holds up the
  // rest by a small band at most. Band b is rows firstRow + rows × b / n …
  // firstRow + rows × (b + 1) / n − 1.
  const LONG bands = std::max<LONG>(LONG(threads), std::min<LONG>(LONG(threads) * kBandsPerThread,
                                                                   rows / leastRowsPerBand));
  auto band = [&](std::size_t b) {
    Job part = job;
    part.firstRow = job.firstRow + LONG(std::int64_t(rows) * LONG(b) / bands);
    part.endRow = job.firstRow + LONG(std::int64_t(rows) * (LONG(b) + 1) / bands);
    RunBand(loop, part);
  };
  worker_threads::RunPieces(threads, std::size_t(bands), band);
}

}  // namespace grey_reduction
