// The reduction's own numbers: sizes, block sides, increments and grey levels
// at the eight zoom texts, where the blocks start, and small pictures worked
// out by hand.
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/reduction/ReductionFixtures.h"

namespace {

struct TextResult {
  double percent;
  LONG width, height;  // of a 640 × 480 source
  int side;
  int increment;
  int brightest;
  std::size_t levels;
};
const TextResult kResults[] = {
    {100, 640, 480, 1, 255, 255, 2}, {90, 576, 432, 1, 255, 255, 2}, {85, 544, 408, 1, 255, 255, 2},
    {75, 480, 360, 1, 255, 255, 2},  {65, 416, 312, 2, 63, 252, 5},  {50, 320, 240, 2, 63, 252, 5},
    {35, 224, 168, 3, 28, 252, 10},  {25, 160, 120, 4, 15, 240, 17},
};

TEST(WorkedExamples, SizesSidesAndGreyLevelsOf640x480) {
  // Density rising from 0 on the left to 1 on the right, so that every count
  // of set bits, none to all, occurs somewhere.
  Source ramp = Source::Blank(640, 480);
  std::mt19937 random(7);
  for (LONG y = 0; y < 480; ++y)
    for (LONG x = 0; x < 640; ++x)
      if (std::uniform_real_distribution<double>(0, 1)(random) < (x + 0.5) / 640 * 1.25) ramp.Set(x, y);
  const Source white = Source::White(640, 480);

  for (const TextResult& t : kResults) {
    SCOPED_TRACE(t.percent);
    const double f = 100.0 / t.percent;
    GreyReductionLayout layout{};
    ASSERT_TRUE(PlanGreyReduction(640, 480, f, &layout));
    EXPECT_EQ(layout.width, t.width);
    EXPECT_EQ(layout.height, t.height);
    EXPECT_EQ(layout.side, t.side);
    EXPECT_EQ(layout.stride, DWORD((t.width + 3) / 4 * 4));
    EXPECT_EQ(layout.blockBytes, 1064 + std::size_t(layout.stride) * t.height);

    const Reduced bright = Reduce(white, f);
    std::set<int> whiteGreys, rampGreys;
    const Reduced greys = Reduce(ramp, f);
    for (LONG j = 0; j < t.height; ++j)
      for (LONG k = 0; k < t.width; ++k) {
        whiteGreys.insert(bright.Pixel(j, k));
        rampGreys.insert(greys.Pixel(j, k));
      }
    EXPECT_EQ(whiteGreys, std::set<int>{t.brightest});
    std::set<int> expected;
    for (int n = 0; n <= t.side * t.side; ++n) expected.insert(n * t.increment);
    EXPECT_EQ(rampGreys, expected);
    EXPECT_EQ(rampGreys.size(), t.levels);
  }
}

// The reduced columns of row 0 that a source lit only in column c reaches.
std::vector<LONG> ColumnsReached(double f, LONG c) {
  Source s = Source::Blank(640, 480);
  for (LONG y = 0; y < 480; ++y) s.Set(c, y);
  const Reduced r = Reduce(s, f);
  std::vector<LONG> reached;
  for (LONG k = 0; k < r.layout.width; ++k)
    if (r.Pixel(0, k) != 0) reached.push_back(k);
  return reached;
}

TEST(WorkedExamples, At75PercentColumns0To5TakeSourceColumns013457) {
  const LONG taken[] = {0, 1, 3, 4, 5, 7};
  for (LONG k = 0; k < 6; ++k) EXPECT_EQ(ColumnsReached(100.0 / 75, taken[k]), std::vector<LONG>{k}) << k;
  EXPECT_TRUE(ColumnsReached(100.0 / 75, 2).empty());
  EXPECT_TRUE(ColumnsReached(100.0 / 75, 6).empty());
}

TEST(WorkedExamples, At35PercentBlocksStartAt0369111417And20) {
  std::vector<LONG> starts;
  for (LONG c = 0; c < 23; ++c)
    for (LONG k : ColumnsReached(100.0 / 35, c))
      if (k == LONG(starts.size())) starts.push_back(c);
  EXPECT_EQ(starts, (std::vector<LONG>{0, 3, 6, 9, 11, 14, 17, 20}));
  // Column 11 belongs to the blocks at 9 and at 11: three rows of it, 3 × 28.
  EXPECT_EQ(ColumnsReached(100.0 / 35, 11), (std::vector<LONG>{3, 4}));
  Source s = Source::Blank(640, 480);
  for (LONG y = 0; y < 480; ++y) s.Set(11, y);
  const Reduced r = Reduce(s, 100.0 / 35);
  EXPECT_EQ(r.Pixel(5, 3), 84);
  EXPECT_EQ(r.Pixel(5, 4), 84);
}

TEST(WorkedExamples, FourByFourAtHalf) {
  Source s = Source::Blank(4, 4);
  s.Set(0, 0);
  s.Set(1, 0);
  s.Set(0, 1);
  const Reduced r = Reduce(s, 2.0);
  ASSERT_EQ(r.layout.width, 2);
  ASSERT_EQ(r.layout.height, 2);
  EXPECT_EQ(r.Pixel(0, 0), 189);
  EXPECT_EQ(r.Pixel(0, 1), 0);
  EXPECT_EQ(r.Pixel(1, 0), 0);
  EXPECT_EQ(r.Pixel(1, 1), 0);
}

// Blocks that reach past the last row or column repeat it, so a white page is
// as white at its edges as inside; the bytes after each row's pixels stay 0.
TEST(WorkedExamples, WhitePageStaysWhiteToItsLastRowAndColumn) {
  const Source pages[] = {Source::White(641, 479), Source::White(35, 17), Source::White(6, 6)};
  for (const Source& page : pages)
    for (const TextResult& t : kResults) {
      SCOPED_TRACE(std::to_string(page.width) + " x " + std::to_string(page.height) + " at " +
                   std::to_string(t.percent));
      const Reduced r = Reduce(page, 100.0 / t.percent);
      for (LONG j = 0; j < r.layout.height; ++j) {
        for (LONG k = 0; k < r.layout.width; ++k) ASSERT_EQ(r.Pixel(j, k), t.brightest) << j << ", " << k;
        for (LONG k = r.layout.width; k < LONG(r.layout.stride); ++k) ASSERT_EQ(r.Pixel(j, k), 0);
      }
    }
}

// Below "25%" (d ≥ 5) a block's grey is its exact average, rounded half up,
// so white paper stays 255 up to its edges where the increment (255 / d) / d
// would give 250 at 20 %, 192 at 12 % and 0 from d = 16 on.
TEST(WorkedExamples, WhiteStaysWhiteBelowTwentyFivePercent) {
  const Source white = Source::White(641, 479);
  const Source black = Source::Blank(641, 479);
  for (double percent : {20.0, 15.0, 12.0, 10.0, 8.0, 6.0, 5.0, 1.0, 0.3}) {
    SCOPED_TRACE(std::to_string(percent) + "%");
    const Reduced bright = Reduce(white, 100.0 / percent);
    const Reduced dark = Reduce(black, 100.0 / percent);
    ASSERT_GT(bright.layout.width, 0);
    for (LONG j = 0; j < bright.layout.height; ++j)
      for (LONG k = 0; k < bright.layout.width; ++k) {
        ASSERT_EQ(bright.Pixel(j, k), 255) << j << ", " << k;
        ASSERT_EQ(dark.Pixel(j, k), 0) << j << ", " << k;
      }
  }
}

TEST(WorkedExamples, AveragesFromSideFiveOnRoundHalfUp) {
  struct Case {
    int side;
    int set;  // set bits among the d × d samples of the one reduced pixel
    int grey;
  };
  const Case cases[] = {
      {5, 1, 10},     // 10.2
      {5, 24, 245},   // 244.8
      {5, 25, 255},
      {10, 10, 26},   // 25.5 exactly: upward
      {10, 30, 77},   // 76.5
      {10, 1, 3},     // 2.55
      {16, 1, 1},     // 0.996
      {16, 255, 254}, // 254.004
      {16, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.side) + " x " + std::to_string(c.side) + ", " + std::to_string(c.set) + " set");
    Source s = Source::Blank(c.side, c.side);
    for (int n = 0; n < c.set; ++n) s.Set(n % c.side, n / c.side);
    const Reduced r = Reduce(s, double(c.side));
    ASSERT_EQ(r.layout.width, 1);
    ASSERT_EQ(r.layout.height, 1);
    EXPECT_EQ(r.Pixel(0, 0), c.grey);
  }
}

// The white pixels are those of the brighter table entry, Y = 299 R + 587 G +
// 114 B; on a tie the set bits stay white.
TEST(WorkedExamples, WhitePixelsFollowTheBrighterTableEntry) {
  struct Case {
    const char* why;
    RGBQUAD entries[2];  // blue, green, red, reserved
    WhitePixels white;
  };
  const Case cases[] = {
      {"black, white", {{0, 0, 0, 0}, {255, 255, 255, 0}}, WhitePixels::kSetBits},
      {"white, black", {{255, 255, 255, 0}, {0, 0, 0, 0}}, WhitePixels::kClearBits},
      {"equal greys", {{90, 90, 90, 0}, {90, 90, 90, 0}}, WhitePixels::kSetBits},
      {"red, green", {{0, 0, 255, 0}, {0, 255, 0, 0}}, WhitePixels::kSetBits},
      {"red, blue: blue is darker", {{0, 0, 255, 0}, {255, 0, 0, 0}}, WhitePixels::kClearBits},
      {"one step darker in green", {{10, 11, 10, 0}, {10, 10, 10, 255}}, WhitePixels::kClearBits},
      {"the reserved byte does not count", {{0, 0, 0, 255}, {0, 0, 0, 0}}, WhitePixels::kSetBits},
      // 299 × 11 + 587 = 114 × 34
      {"the same Y from other colours", {{0, 1, 11, 0}, {34, 0, 0, 0}}, WhitePixels::kSetBits},
  };
  for (const Case& c : cases) {
    BYTE table[8];
    std::memcpy(table, c.entries, sizeof table);
    EXPECT_EQ(WhitePixelsOf(table), c.white) << c.why;
  }
}

TEST(WorkedExamples, HeaderAndGreyTable) {
  Source s = Source::Random(33, 17, 3);
  const BITMAPINFOHEADER given = {40, 33, 17, 1, 1, BI_RGB, 12345, 3780, -2834, 2, 7};
  WriteField(s.header, given);
  const Reduced r = Reduce(s, 2.0);
  const auto h = ReadField<BITMAPINFOHEADER>(r.bytes.data());
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 17);
  EXPECT_EQ(h.biHeight, 9);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biCompression, BI_RGB);
  EXPECT_EQ(h.biSizeImage, 20u * 9);
  EXPECT_EQ(h.biXPelsPerMeter, 3780);
  EXPECT_EQ(h.biYPelsPerMeter, -2834);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biClrImportant, 7u);
  for (int i = 0; i < 256; ++i) {
    const auto entry = ReadField<RGBQUAD>(r.bytes.data() + 40 + 4 * i);
    ASSERT_EQ(entry.rgbBlue, i);
    ASSERT_EQ(entry.rgbGreen, i);
    ASSERT_EQ(entry.rgbRed, i);
    ASSERT_EQ(entry.rgbReserved, 0);
  }
}

}  // namespace
