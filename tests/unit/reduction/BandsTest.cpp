// Reductions of huge pictures run on several threads, each over a band of
// rows. With the threshold lowered to 0 every picture goes that way: the bytes
// must be the literal loop's, and the bands must cover every row once. Huge
// outputs are streamed past the cache; with that threshold lowered to 0 too,
// small pictures take the streamed stores, which must give the same bytes.
#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "document/GreyReductionBands.h"
#include "document/GreyReductionLoopKit.h"
#include "framework/win32/GlobalMemory.h"
#include "tests/unit/reduction/ReductionFixtures.h"

namespace {

using grey_reduction::KernelSet;

class Bands : public ::testing::Test {
 protected:
  Bands() : saved_(grey_reduction::SetThreading({0, 1, 1})) {}
  ~Bands() override { grey_reduction::SetThreading(saved_); }
  // Every picture in bands of at least a row, on at most this many threads.
  void Use(unsigned threads) { grey_reduction::SetThreading({0, threads, 1}); }

 private:
  const grey_reduction::Threading saved_;
};

// Every source at every factor, both colour senses, with every set of loops
// this CPU runs, against the literal loop.
template <std::size_t kSources, std::size_t kFactors>
void ExpectEveryKernelEqualsTheLiteralLoop(const Source (&sources)[kSources], const double (&factors)[kFactors],
                                           unsigned threads) {
  const std::vector<KernelSet> sets = KernelSets();
  for (const Source& source : sources)
    for (double f : factors)
      for (WhitePixels white : {WhitePixels::kSetBits, WhitePixels::kClearBits}) {
        const Reduced literal = ReduceLiterally(source, f, white);
        for (KernelSet set : sets) {
          SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(source.width) + " x " +
                       std::to_string(source.height) + ", f = " + std::to_string(f) + ", " +
                       grey_reduction::KernelSetName(set));
          EXPECT_TRUE(SameBlock(Reduce(source, f, set, white), literal));
        }
      }
}

TEST_F(Bands, EveryKernelOnThreadsEqualsTheLiteralLoop) {
  const Source sources[] = {Source::Random(1237, 421, 5, 0.9), Source::Random(33, 17, 6), Source::Random(300, 2, 7)};
  const double factors[] = {1.0, 100.0 / 90, 100.0 / 75, 100.0 / 65, 2.0, 100.0 / 35, 3.7, 4.0, 7.3, 12.5, 20.0, 50.0};
  for (unsigned threads : {2u, 3u, 7u, 64u}) {
    Use(threads);
    ExpectEveryKernelEqualsTheLiteralLoop(sources, factors, threads);
  }
}

// Streamed stores at every size: pieces of rows and strips of columns, rows
// that start anywhere within a 16-byte unit (the stride is a multiple of 4
// only), widths that end off a 4-byte boundary, on one thread and on several.
TEST_F(Bands, StreamedRowsEqualTheLiteralLoop) {
  const std::uint64_t saved = grey_reduction::SetStreamedBytes(0);
  // 20011 columns: several 4-KiB pieces a row at f == 1, and two strips of
  // columns at f < 1.5; 1024 columns: rows of whole 64-byte chunks.
  const Source sources[] = {Source::Random(20011, 3, 9), Source::Random(1237, 41, 10, 0.9),
                            Source::Random(1024, 5, 13), Source::Random(33, 9, 11), Source::Random(4, 3, 12)};
  const double factors[] = {1.0, 100.0 / 90, 100.0 / 75, 100.0 / 65, 2.0, 100.0 / 35, 3.7, 4.0, 7.3, 12.5, 40.0};
  for (unsigned threads : {1u, 3u}) {
    Use(threads);
    ExpectEveryKernelEqualsTheLiteralLoop(sources, factors, threads);
  }
  grey_reduction::SetStreamedBytes(saved);
}

// The streamed threshold is inclusive, and raising it takes small outputs off
// the streamed stores.
TEST(StreamBytes, OutputsFromTheThresholdOnAreStreamed) {
  const std::uint64_t saved = grey_reduction::SetStreamedBytes(1000);
  EXPECT_FALSE(grey_reduction::StreamedOutput(999));
  EXPECT_TRUE(grey_reduction::StreamedOutput(1000));
  grey_reduction::SetStreamedBytes(saved);
  // By default the largest copy of a 600-dpi A4 page keeps ordinary stores;
  // the 40000² page's are streamed at "35%", and a 100-Mpx page's at "100%",
  // which is as large as the blocks the memory layer clears with streaming
  // stores.
  GreyReductionLayout a4{}, scan{}, page100{};
  ASSERT_TRUE(PlanGreyReduction(4960, 7016, 1.0, &a4));
  ASSERT_TRUE(PlanGreyReduction(40000, 40000, 100.0 / 35, &scan));
  ASSERT_TRUE(PlanGreyReduction(10000, 10000, 1.0, &page100));
  EXPECT_FALSE(grey_reduction::StreamedOutput(a4.pixelBytes));
  EXPECT_TRUE(grey_reduction::StreamedOutput(scan.pixelBytes));
  EXPECT_TRUE(grey_reduction::StreamedOutput(page100.pixelBytes));
  EXPECT_TRUE(grey_reduction::StreamedOutput(global_memory::kStreamedBlockBytes));
}

// Which blocks come zero-filled and which the build zeroes ahead of its loop:
// the A4 page's larger copies are zeroed ahead, its smallest and every page
// streamed come zero-filled.
TEST(ZeroAhead, BlocksFrom4MebibytesUpToTheStreamedOnesAreZeroedByTheBuild) {
  const struct {
    LONG width, height;
    double f;
    bool zeroFilled;
  } cases[] = {
      {1024, 4095, 1.0, true},          // 4 MiB less a row
      {1024, 4096, 1.0, false},         // 4 MiB
      {4960, 7016, 1.0, false},         // A4 at "100%", 34.8 MB
      {4960, 7016, 100.0 / 35, false},  // A4 at "35%", 4.3 MB
      {4960, 7016, 4.0, true},          // A4 at "25%", 2.2 MB
      {1024, 65535, 1.0, false},        // 64 MiB less a row
      {1024, 65536, 1.0, true},         // 64 MiB: streamed
      {40000, 40000, 100.0 / 35, true},
  };
  for (const auto& c : cases) {
    GreyReductionLayout layout{};
    ASSERT_TRUE(PlanGreyReduction(c.width, c.height, c.f, &layout));
    EXPECT_EQ(GreyReductionNeedsZeroedBlock(layout), c.zeroFilled)
        << c.width << " x " << c.height << " at f = " << c.f << ", " << layout.pixelBytes << " bytes";
  }
}

// The rows each call of the loop was given, and the threads that ran them.
std::mutex bandsMutex;
std::vector<std::pair<LONG, LONG>> bandsSeen;
std::set<std::thread::id> threadsSeen;
void RecordBand(const grey_reduction::Job& job) {
  std::lock_guard<std::mutex> lock(bandsMutex);
  bandsSeen.emplace_back(job.firstRow, job.endRow);
  threadsSeen.insert(std::this_thread::get_id());
}

TEST_F(Bands, CoverEveryRowOnceAndNoneOutside) {
  const Source source = Source::Random(64, 100, 8);
  GreyReductionLayout layout{};
  ASSERT_TRUE(PlanGreyReduction(64, 100, 1.0, &layout));
  grey_reduction::Job job{};
  job.width = layout.width;
  job.height = layout.height;
  job.sourceWidth = 64;
  job.sourceHeight = 100;
  for (LONG rows : {1, 2, 5, 100}) {
    for (unsigned threads : {1u, 2u, 3u, 15u, 64u}) {
      SCOPED_TRACE(std::to_string(rows) + " rows on " + std::to_string(threads) + " threads");
      Use(threads);
      job.firstRow = 0;
      job.endRow = rows;
      bandsSeen.clear();
      threadsSeen.clear();
      grey_reduction::RunInBands(RecordBand, job);
      std::sort(bandsSeen.begin(), bandsSeen.end());
      ASSERT_FALSE(bandsSeen.empty());
      EXPECT_LE(threadsSeen.size(), std::min<std::size_t>(threads, std::size_t(rows)));
      EXPECT_LE(bandsSeen.size(), std::min<std::size_t>(4 * threads, std::size_t(rows)));
      LONG next = 0;
      for (const auto& [first, end] : bandsSeen) {
        EXPECT_EQ(first, next);
        EXPECT_LT(first, end);
        next = end;
      }
      EXPECT_EQ(next, rows);
    }
  }
}

// Unless told otherwise, small pages stay on the calling thread.
TEST_F(Bands, PagesUpTo64MebipixelsStayOnOneThread) {
  grey_reduction::SetThreading({std::uint64_t(64) << 20, 0, 16});
  grey_reduction::Job job{};
  job.sourceWidth = 8192;
  job.sourceHeight = 8192;  // 64 Mi pixels exactly
  job.firstRow = 0;
  job.endRow = 8192;
  bandsSeen.clear();
  grey_reduction::RunInBands(RecordBand, job);
  EXPECT_EQ(bandsSeen, (std::vector<std::pair<LONG, LONG>>{{0, 8192}}));
}

}  // namespace
