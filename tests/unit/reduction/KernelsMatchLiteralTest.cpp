// Every kernel against the literal loop, byte for byte, on random pictures of
// awkward sizes with random pad bits, counting the set bits and the clear ones.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/GreyReductionLoopKit.h"
#include "tests/support/reference/LiteralReduction.h"
#include "tests/unit/reduction/ReductionFixtures.h"

namespace {

using grey_reduction::KernelSet;
using grey_reduction::Path;

// One factor per path through the loops, and the factors users type, with the
// path each takes with the portable loops and with the vector loops (SSSE3,
// AVX2 and AVX-512) whenever the reduction has pixels.
constexpr Path kSpread = Path::kSpreadBytes, kPairs = Path::kPixelPairs, kNibbles = Path::kNibbles,
               kSelect = Path::kSelectBytes, kPlanes = Path::kCountPlanes, kCounts = Path::kColumnCounts,
               kNothing = Path::kNothingToFill;
struct Factor {
  const char* name;
  double f;
  Path portable;
  Path vector;
};
const Factor kFactors[] = {
    {"100%: f == 1", 100.0 / 100, kSpread, kSpread},
    {"90%: d = 1", 100.0 / 90, kCounts, kSelect},
    {"85%: d = 1", 100.0 / 85, kCounts, kSelect},
    {"75%: d = 1", 100.0 / 75, kCounts, kSelect},
    {"67 typed: d = 1", 100.0 / 67, kCounts, kSelect},
    {"just above 1: d = 1, not the f == 1 loop", 1.0000001, kCounts, kSelect},
    {"widest d = 1", 1.4999999, kCounts, kSelect},
    {"65%: d = 2", 100.0 / 65, kCounts, kSelect},
    {"narrowest d = 2", 1.5, kCounts, kSelect},
    {"50%: f == 2", 100.0 / 50, kPairs, kPairs},
    {"50.5 typed: d = 2", 100.0 / 50.5, kCounts, kSelect},
    {"just above 2: d = 2, not the f == 2 loop", 2.0000001, kCounts, kSelect},
    {"widest d = 2", 2.4999999, kCounts, kSelect},
    {"narrowest d = 3", 2.5, kCounts, kPlanes},
    {"35%: d = 3", 100.0 / 35, kCounts, kPlanes},
    {"33 typed: d = 3", 100.0 / 33, kCounts, kPlanes},
    {"3 exactly: d = 3, no loop of its own", 3.0, kCounts, kPlanes},
    {"widest d = 3", 3.4999999, kCounts, kPlanes},
    {"narrowest d = 4", 3.5, kCounts, kPlanes},
    {"25%: f == 4", 100.0 / 25, kNibbles, kNibbles},
    {"d = 4 without f == 4", 3.7, kCounts, kPlanes},
    {"widest d = 4", 4.4999999, kCounts, kPlanes},
    {"d = 5: past the vector loops, averages", 4.6, kCounts, kCounts},
    {"20% typed: f == 5", 5.0, kCounts, kCounts},
    {"7.3 typed: d = 7", 7.3, kCounts, kCounts},
    {"widest block of byte lanes: d = 8", 8.4999999, kCounts, kCounts},
    {"narrowest block of 2-byte lanes: d = 9", 8.5, kCounts, kCounts},
    {"8% typed: d = 13", 12.5, kCounts, kCounts},
    {"d = 15", 15.0, kCounts, kCounts},
    {"d = 16", 15.6, kCounts, kCounts},
    {"6% typed: d = 17, 4-byte lanes", 100.0 / 6, kCounts, kCounts},
    {"widest side added in registers: d = 32", 32.4, kCounts, kCounts},
    {"d = 33, 8-byte lanes", 32.6, kCounts, kCounts},
    {"widest block of 8-byte lanes: d = 64", 64.4999, kCounts, kCounts},
    {"d = 65, a block at a time", 64.5, kCounts, kCounts},
    {"100 typed: d = 100", 100.0, kCounts, kCounts},
    {"0.5% typed: d = 200", 200.0, kCounts, kCounts},
    {"widest column counts: d = 255", 255.0, kCounts, kCounts},
    {"narrowest wide blocks: d = 256", 255.5, Path::kWideBlocks, Path::kWideBlocks},
    {"widest counted in planes: d = 4095", 4095.0, Path::kWideBlocks, Path::kWideBlocks},
    {"past the planes: d = 4096", 4096.0, Path::kWideBlocks, Path::kWideBlocks},
    {"1e6 typed: no pixels", 1e6, kNothing, kNothing},
    {"0 typed: +infinity, no pixels", std::numeric_limits<double>::infinity(), kNothing, kNothing},
};

// The path a factor's row names for a set, or none when there are no pixels.
Path ExpectedPath(const Factor& factor, KernelSet set, const GreyReductionLayout& layout) {
  if (layout.width == 0 || layout.height == 0) return kNothing;
  return set == KernelSet::kPortable ? factor.portable : factor.vector;
}

constexpr WhitePixels kWhites[] = {WhitePixels::kSetBits, WhitePixels::kClearBits};
const char* WhiteName(WhitePixels white) {
  return white == WhitePixels::kSetBits ? "set bits white" : "clear bits white";
}

struct Size {
  LONG width;
  LONG height;
};
// Odd sizes put blocks across the last row and column; 18000 wide needs more
// than one strip of column tables at every factor; 601 x 421 has several rows
// and columns of blocks up to d = 255.
const Size kSizes[] = {{1, 1},   {7, 3},     {8, 2},    {33, 17},  {257, 129}, {1000, 3},
                       {3, 1000}, {130, 67}, {255, 31}, {18000, 5}, {601, 421}};

TEST(KernelsMatchLiteral, EveryFactorEverySizeEveryKernel) {
  std::uint32_t seed = 1;
  for (const Size& size : kSizes) {
    const Source source = Source::Random(size.width, size.height, seed++);
    for (const Factor& factor : kFactors)
      for (WhitePixels white : kWhites) {
        const Reduced literal = ReduceLiterally(source, factor.f, white);
        for (KernelSet set : KernelSets()) {
          SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", " + factor.name +
                       ", " + grey_reduction::KernelSetName(set) + ", " + WhiteName(white));
          const Reduced fast = Reduce(source, factor.f, set, white);
          EXPECT_STREQ(grey_reduction::PathName(fast.path),
                       grey_reduction::PathName(ExpectedPath(factor, set, fast.layout)));
          EXPECT_TRUE(SameBlock(fast, literal));
        }
      }
  }
}

// Every row length up to 50 bytes, so that each vector loop and each table of
// 16-byte loads meets the end of the last row at every offset (the source
// buffer ends right after the last row's pixel bytes).
// Blocks of 5 rows and more need taller pictures to have pixels: two reduced
// rows, the second reaching past the last source row.
LONG RowsFor(double f) { return f < 4 ? 3 : LONG(1.6 * f) + 1; }

TEST(KernelsMatchLiteral, EveryWidthUpTo400) {
  for (LONG width = 1; width <= 400; ++width) {
    const Source low = Source::Random(width, 3, std::uint32_t(width));
    for (const Factor& factor : kFactors) {
      const bool tall = factor.f >= 4 && factor.f < 64.5;
      const Source source = tall ? Source::Random(width, RowsFor(factor.f), std::uint32_t(width)) : low;
      for (WhitePixels white : kWhites) {
        const Reduced literal = ReduceLiterally(source, factor.f, white);
        for (KernelSet set : KernelSets()) {
          const Reduced fast = Reduce(source, factor.f, set, white);
          ASSERT_TRUE(SameBlock(fast, literal)) << width << " x " << source.height << ", " << factor.name << ", "
                                                << grey_reduction::KernelSetName(set) << ", " << WhiteName(white);
        }
      }
    }
  }
}

// A loop missing from a set's table falls through to the narrower set's loop
// unseen, since that one gives the same bytes: the route must name the set
// each path's loop comes from, for every set that may be used.
TEST(KernelsMatchLiteral, RoutesNameTheSetOfEachLoop) {
  struct Case {
    KernelSet available;
    std::int64_t side;
    bool whole;
    Path path;
    const char* loopSet;
  };
  constexpr KernelSet kAvx512 = KernelSet::kAvx512, kAvx2 = KernelSet::kAvx2, kSsse3 = KernelSet::kSsse3,
                      kPortable = KernelSet::kPortable;
  const Case cases[] = {
      {kAvx512, 1, true, kSpread, "avx2"},       {kAvx512, 1, false, kSelect, "avx512"},
      {kAvx512, 2, false, kSelect, "avx512"},    {kAvx512, 2, true, kPairs, "avx512"},
      {kAvx512, 3, false, kPlanes, "avx512"},    {kAvx512, 3, true, kPlanes, "avx512"},
      {kAvx512, 4, false, kPlanes, "avx512"},    {kAvx512, 4, true, kNibbles, "avx512"},
      {kAvx512, 5, false, kCounts, "avx512"},    {kAvx512, 256, false, Path::kWideBlocks, "avx512"},
      {kAvx512, 4095, true, Path::kWideBlocks, "avx512"}, {kAvx512, 4096, false, Path::kWideBlocks, "portable"},
      {kAvx2, 1, true, kSpread, "avx2"},         {kAvx2, 1, false, kSelect, "avx2"},
      {kAvx2, 2, false, kSelect, "avx2"},        {kAvx2, 2, true, kPairs, "ssse3"},
      {kAvx2, 3, false, kPlanes, "avx2"},        {kAvx2, 3, true, kPlanes, "avx2"},
      {kAvx2, 4, false, kPlanes, "ssse3"},       {kAvx2, 4, true, kNibbles, "ssse3"},
      {kAvx2, 5, false, kCounts, "avx2"},        {kAvx2, 256, false, Path::kWideBlocks, "avx2"},
      {kSsse3, 1, true, kSpread, "ssse3"},
      {kSsse3, 1, false, kSelect, "ssse3"},      {kSsse3, 2, false, kSelect, "ssse3"},
      {kSsse3, 2, true, kPairs, "ssse3"},        {kSsse3, 3, false, kPlanes, "ssse3"},
      {kSsse3, 4, false, kPlanes, "ssse3"},      {kSsse3, 4, true, kNibbles, "ssse3"},
      {kSsse3, 5, false, kCounts, "ssse3"},      {kSsse3, 255, true, kCounts, "ssse3"},
      {kSsse3, 4095, false, Path::kWideBlocks, "ssse3"}, {kPortable, 1, true, kSpread, "portable"},
      {kPortable, 1, false, kCounts, "portable"}, {kPortable, 2, true, kPairs, "portable"},
      {kPortable, 4, true, kNibbles, "portable"}, {kPortable, 4, false, kCounts, "portable"},
      {kPortable, 255, false, kCounts, "portable"}, {kPortable, 256, false, Path::kWideBlocks, "portable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(grey_reduction::KernelSetName(c.available)) + ", d = " + std::to_string(c.side) +
                 (c.whole ? ", f == d" : ", f != d"));
    const grey_reduction::Route route = grey_reduction::ChooseRoute(c.side, c.whole, c.available);
    EXPECT_STREQ(grey_reduction::PathName(route.path), grey_reduction::PathName(c.path));
    EXPECT_STREQ(grey_reduction::KernelSetName(route.loopSet), c.loopSet);
    EXPECT_NE(route.loop, nullptr);
  }
}

// Rows that end in the last byte of 64 (just below 512 or 1024 pixels), and
// rows whose last block reads past the last column into the next 512 pixels:
// loops that load a row in 64-byte chunks must neither count nor store what
// lies past the row's last pixel, and must carry the repeated last column into
// a chunk that holds no pixel of the row. The second kind of width is found
// per factor, up to 8192.
TEST(KernelsMatchLiteral, RowsEndingAtOrReadingPast64ByteBoundaries) {
  for (const Factor& factor : kFactors) {
    if (factor.vector != kSelect && factor.vector != kPlanes && factor.vector != kPairs &&
        !(factor.vector == kCounts && factor.f < 64.5))
      continue;
    int widths = 0;
    for (LONG width = 1; width <= 8192; ++width) {
      GreyReductionLayout layout;
      if (!PlanGreyReduction(width, RowsFor(factor.f), factor.f, &layout) || layout.width == 0) continue;
      const std::int64_t lastSample = grey_reduction::BlockOrigin(factor.f, layout.width - 1) + layout.side - 1;
      const bool endsChunk = width <= 1024 && (width + 7) / 8 % 64 == 0;
      const bool readsIntoNextChunk = lastSample >= width && (width - 1) / 512 != lastSample / 512;
      if (!endsChunk && !readsIntoNextChunk) continue;
      widths += readsIntoNextChunk;
      const Source source = Source::Random(width, RowsFor(factor.f), std::uint32_t(width));
      for (WhitePixels white : kWhites) {
        const Reduced literal = ReduceLiterally(source, factor.f, white);
        for (KernelSet set : KernelSets()) {
          ASSERT_TRUE(SameBlock(Reduce(source, factor.f, set, white), literal))
              << width << " x " << source.height << ", " << factor.name << ", " << grey_reduction::KernelSetName(set) << ", "
              << WhiteName(white);
        }
      }
    }
    // Blocks of 3 and 4 reach past the last column at some of these widths.
    if (factor.vector == kPlanes) {
      EXPECT_GT(widths, 0) << factor.name;
    }
  }
}

// The widest block side counted in planes and the first one past them, on
// the one block a picture just wide and tall enough has, edges repeated.
TEST(KernelsMatchLiteral, WidestPlaneSideAndPastIt) {
  const Source source = Source::Random(4100, 2100, 21, 0.7);
  for (double f : {4095.0, 4096.0})
    for (WhitePixels white : kWhites) {
      const Reduced literal = ReduceLiterally(source, f, white);
      ASSERT_EQ(literal.layout.width * literal.layout.height, 1);
      for (KernelSet set : KernelSets()) {
        SCOPED_TRACE("f = " + std::to_string(f) + ", " + grey_reduction::KernelSetName(set) + ", " + WhiteName(white));
        EXPECT_TRUE(SameBlock(Reduce(source, f, set, white), literal));
      }
    }
}

// The loops BuildGreyReduction picks are those of the widest set this CPU
// runs; this holds the choice itself to the literal loop on a page-like
// picture at the eight texts.
TEST(KernelsMatchLiteral, ChosenKernelAtTheZoomTexts) {
  const Source source = Source::Random(1237, 421, 99, 0.9);
  for (const ZoomText& zoom : kZoomTexts) {
    SCOPED_TRACE(zoom.text);
    const double f = 100.0 / zoom.percent;
    EXPECT_TRUE(SameBlock(Reduce(source, f), ReduceLiterally(source, f)));
  }
}

// Counting the clear bits of a picture is counting the set bits of its
// negative, pad bits and the samples past the edges included: a white page
// stored as clear bits reduces to the same greys as one stored as set bits.
TEST(KernelsMatchLiteral, ClearBitsCountedAreTheNegativesSetBits) {
  const Source source = Source::Random(259, 37, 11, 0.8);
  Source negative = source;
  for (BYTE& b : negative.bits) b = BYTE(~b);
  for (const Factor& factor : kFactors)
    for (KernelSet set : KernelSets()) {
      SCOPED_TRACE(std::string(factor.name) + ", " + grey_reduction::KernelSetName(set));
      EXPECT_TRUE(SameBlock(Reduce(negative, factor.f, set, WhitePixels::kClearBits),
                            Reduce(source, factor.f, set, WhitePixels::kSetBits)));
    }
}

// A mismatch names the first byte that differs, not merely "false".
TEST(KernelsMatchLiteral, AMismatchNamesTheFirstDifferingByte) {
  const Source source = Source::Random(33, 17, 4);
  const Reduced literal = ReduceLiterally(source, 2.0);
  Reduced changed = literal;
  changed.bytes[kGreyReductionPixelOffset + 2 * literal.layout.stride + 5] ^= 1;
  changed.bytes[kGreyReductionPixelOffset + 3 * literal.layout.stride] ^= 1;
  const ::testing::AssertionResult result = SameBlock(changed, literal);
  EXPECT_FALSE(result);
  const int expected = literal.Pixel(2, 5);
  EXPECT_STREQ(result.message(), ("row 2, column 5: expected " + std::to_string(expected) + ", found " +
                                  std::to_string(expected ^ 1))
                                     .c_str());
}

}  // namespace
