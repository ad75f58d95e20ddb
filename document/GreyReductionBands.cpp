// Large pictures are reduced by several threads, each over a band of reduced
// rows: one core fills a 40000 × 40000 page's "100%" copy at the speed it
// writes memory, all of them several times faster. A 600-dpi A4 page (35 Mpx)
// stays on one thread: it takes 0.3 to 2.5 ms there, and on a busy machine
// threads that wait for a core lose more than they share.
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "document/GreyReductionKernels.h"

namespace grey_reduction {
namespace {

constexpr std::uint64_t kDefaultThresholdPixels = std::uint64_t(64) << 20;
// One thread for every so many source pixels, up to one per hardware thread:
// eight just above the threshold, all of them for the 40000² page.
constexpr std::uint64_t kPixelsPerThread = std::uint64_t(8) << 20;
// Bands narrower than this are not worth a thread.
constexpr LONG kLeastRowsPerBand = 16;

std::atomic<std::uint64_t> thresholdPixels{kDefaultThresholdPixels};
std::atomic<unsigned> maxThreads{0};
std::atomic<LONG> leastRowsPerBand{kLeastRowsPerBand};

}  // namespace

Threading SetThreading(Threading threading) {
  Threading before = {thresholdPixels.load(), maxThreads.load(), leastRowsPerBand.load()};
  thresholdPixels = threading.thresholdPixels;
  maxThreads = threading.maxThreads;
  leastRowsPerBand = std::max<LONG>(1, threading.leastRowsPerBand);
  return before;
}

void RunInBands(Loop loop, const Job& job) {
  const std::uint64_t pixels = std::uint64_t(job.sourceWidth) * std::uint64_t(job.sourceHeight);
  const LONG rows = job.endRow - job.firstRow;
  unsigned threads = maxThreads.load();
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  if (thresholdPixels.load() >= kDefaultThresholdPixels)
    threads = unsigned(std::min<std::uint64_t>(threads, std::max<std::uint64_t>(1, pixels / kPixelsPerThread)));
  // Threads only for sources that take tens of milliseconds on one core, and
  // for bands of some rows.
  threads = unsigned(std::min<LONG>(LONG(std::min(threads, 64u)), std::max<LONG>(1, rows / leastRowsPerBand)));
  if (pixels <= thresholdPixels.load() || threads <= 1) {
    loop(job);
    return;
  }

  // Band b is rows firstRow + rows × b / n … firstRow + rows × (b + 1) / n − 1.
  auto band = [&](unsigned b) {
    Job part = job;
    part.firstRow = job.firstRow + LONG(std::int64_t(rows) * b / threads);
    part.endRow = job.firstRow + LONG(std::int64_t(rows) * (b + 1) / threads);
    return part;
  };
  std::vector<std::thread> workers;
  unsigned started = 0;
  try {
    workers.reserve(threads - 1);
    for (; started + 1 < threads; ++started) workers.emplace_back(loop, band(started + 1));
  } catch (const std::exception&) {
    // No memory or no thread to be had: the bands left over run here.
  }
  loop(band(0));
  for (unsigned b = started + 1; b < threads; ++b) loop(band(b));
  for (std::thread& worker : workers) worker.join();
}

}  // namespace grey_reduction
