// Reductions of huge pictures run on several threads, each over a band of
// rows. With the threshold lowered to 0 every picture goes that way: the bytes
// must be the literal loop's, and the bands must cover every row once.
#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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

TEST_F(Bands, EveryKernelOnThreadsEqualsTheLiteralLoop) {
  std::vector<KernelSet> sets = {KernelSet::kPortable};
  if (grey_reduction::BestKernelSet() >= KernelSet::kSsse3) sets.push_back(KernelSet::kSsse3);
  if (grey_reduction::BestKernelSet() >= KernelSet::kAvx2) sets.push_back(KernelSet::kAvx2);
  if (grey_reduction::BestKernelSet() >= KernelSet::kAvx512) sets.push_back(KernelSet::kAvx512);
  const Source sources[] = {Source::Random(1237, 421, 5, 0.9), Source::Random(33, 17, 6), Source::Random(300, 2, 7)};
  const double factors[] = {1.0, 100.0 / 90, 100.0 / 75, 100.0 / 65, 2.0, 100.0 / 35, 3.7, 4.0, 7.3, 20.0};
  for (unsigned threads : {2u, 3u, 7u, 64u}) {
    Use(threads);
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
}

// The rows each call of the loop was given.
std::mutex bandsMutex;
std::vector<std::pair<LONG, LONG>> bandsSeen;
void RecordBand(const grey_reduction::Job& job) {
  std::lock_guard<std::mutex> lock(bandsMutex);
  bandsSeen.emplace_back(job.firstRow, job.endRow);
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
      grey_reduction::RunInBands(RecordBand, job);
      std::sort(bandsSeen.begin(), bandsSeen.end());
      ASSERT_FALSE(bandsSeen.empty());
      EXPECT_LE(bandsSeen.size(), std::min<std::size_t>(threads, std::size_t(rows)));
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
