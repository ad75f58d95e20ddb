// What PlanGreyReduction accepts and refuses, the reductions without pixels,
// and BuildGreyReduction leaving the block alone when its arguments do not fit.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/reduction/ReductionFixtures.h"

namespace {

// Exercises planning and building as two steps: PlanGreyReduction turns a source size and a factor
// into a layout or returns false, and BuildGreyReduction fills a block whose size comes from that
// layout. The planning tests run tables of sizes on both sides of the 32-bit limits. The building
// tests pass sources without pixels, or arguments that contradict each other, and then inspect the
// bytes of the block. A plan has to succeed before its layout can size a block, and both calls
// take the same width, height and factor unless the case is about a mismatch.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr LONG kMaxLong = std::numeric_limits<LONG>::max();

TEST(PlanGreyReduction, RefusesWhatGivesNothingToDoOrCannotBeRepresented) {
  struct Case {
    const char* why;
    LONG width, height;
    double f;
  };
  // The size cases sit at or past a limit. At 8 bits a pixel, 8 × 536870909 + 31 is 4294967303,
  // which no longer fits in 32 bits. Both 65536 × 65536 and 2^28 × 16 come to exactly 2^32 bytes,
  // one more than a 32-bit size can hold.
  const Case cases[] = {
      {"factor below 1 (200%)", 640, 480, 0.5},
      {"factor just below 1", 640, 480, std::nextafter(1.0, 0.0)},
      {"factor 0", 640, 480, 0.0},
      {"negative factor (-50%)", 640, 480, -2.0},
      {"minus infinity", 640, 480, -kInfinity},
      {"not a number", 640, 480, std::nan("")},
      {"negative width", -640, 480, 2.0},
      {"negative height (top-down rows)", 640, -480, 2.0},
      {"32-bit stride arithmetic wraps", kMaxLong, 1, 1.0},
      {"first width whose stride wraps", 536870909, 1, 1.0},
      {"image size beyond 32 bits", 65536, 65536, 1.0},
      {"image size beyond 32 bits, 16 rows of 2^28", 1 << 28, 16, 1.0},
  };
  for (const Case& c : cases) {
    GreyReductionLayout layout{};
    // 77 is a marker: a refusal must leave the caller's layout as it was, so a width written
    // before the refusal would show.
    layout.width = 77;
    EXPECT_FALSE(PlanGreyReduction(c.width, c.height, c.f, &layout)) << c.why;
    EXPECT_EQ(layout.width, 77) << c.why << ": layout changed";
  }
  // 640 × 480 by 2 is otherwise accepted, so the null layout alone causes this refusal.
  EXPECT_FALSE(PlanGreyReduction(640, 480, 2.0, nullptr));
}

TEST(PlanGreyReduction, LargestSizesThatFit) {
  struct Case {
    LONG width, height;
    double f;
    LONG outWidth, outHeight;
    DWORD stride;
    std::int64_t side;
  };
  // Neighbours of the refused sizes: 8 × 536870908 + 31 is 4294967295, the largest 32-bit value,
  // and 65536 × 65535 is 4294901760. In the first case 65535 / 4 = 16383.75 rounds to 16384.
  const Case cases[] = {
      {65535, 65535, 4.0, 16384, 16384, 16384, 4},
      {536870908, 1, 1.0, 536870908, 1, 536870908, 1},
      {65536, 65535, 1.0, 65536, 65535, 65536, 1},
      {1 << 28, 15, 1.0, 1 << 28, 15, 1u << 28, 1},
      // Only one pixel each way: d = r(f) is far beyond 32 bits and still exact.
      {kMaxLong, kMaxLong, 3e9, 1, 1, 4, 3000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    GreyReductionLayout layout{};
    ASSERT_TRUE(PlanGreyReduction(c.width, c.height, c.f, &layout));
    EXPECT_EQ(layout.width, c.outWidth);
    EXPECT_EQ(layout.height, c.outHeight);
    EXPECT_EQ(layout.stride, c.stride);
    EXPECT_EQ(layout.pixelBytes, std::size_t(c.stride) * std::size_t(c.outHeight));
    // 1064 is the 40-byte header plus 256 grey entries of 4 bytes.
    EXPECT_EQ(layout.blockBytes, 1064 + layout.pixelBytes);
    EXPECT_EQ(layout.side, c.side);
  }
}

// No pixels: the header and the table are written and no source byte is read,
// so there need be none.
TEST(BuildGreyReduction, WithoutPixelsToCountReadsNoSource) {
  struct Case {
    const char* why;
    LONG width, height;
    double f;
    LONG outWidth, outHeight;
  };
  // One empty dimension is enough: 1 / 4 = 0.25 rounds to no columns, although 480 / 4 still gives
  // 120 rows.
  const Case cases[] = {
      {"+infinity (0%)", 640, 480, kInfinity, 0, 0},
      {"1 pixel wide at 25%", 1, 480, 4.0, 0, 120},
      {"no source rows", 640, 0, 1.0, 640, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GreyReductionLayout layout{};
    ASSERT_TRUE(PlanGreyReduction(c.width, c.height, c.f, &layout));
    Reduced r(layout);
    // This header says 0 × 0, so the sizes expected below cannot have been copied from it.
    Source header = Source::Blank(0, 0);
    BuildGreyReduction(header.header, nullptr, c.width, c.height, 0, c.f, layout, r.block(), WhitePixels::kSetBits);
    const auto h = ReadField<BITMAPINFOHEADER>(r.bytes.data());
    EXPECT_EQ(h.biWidth, c.outWidth);
    EXPECT_EQ(h.biHeight, c.outHeight);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biSizeImage, layout.pixelBytes);
    EXPECT_EQ(r.bytes[40 + 4 * 200], 200);  // the grey table is there
    for (std::size_t i = kGreyReductionPixelOffset; i < layout.blockBytes; ++i) ASSERT_EQ(r.bytes[i], 0);
    EXPECT_TRUE(r.GuardIntact());
  }
  GreyReductionLayout infinite{};
  ASSERT_TRUE(PlanGreyReduction(640, 480, kInfinity, &infinite));
  EXPECT_EQ(infinite.blockBytes, 1064u);
  EXPECT_EQ(infinite.pixelBytes, 0u);
  EXPECT_EQ(infinite.side, 0);
}

TEST(BuildGreyReduction, LeavesTheBlockAloneWhenItsArgumentsDoNotFit) {
  const Source s = Source::Random(33, 17, 5);
  GreyReductionLayout layout{};
  ASSERT_TRUE(PlanGreyReduction(33, 17, 2.0, &layout));
  // 33 × 17 by 2 gives 17 × 9 with a stride of 20. A width of 18 would need the same stride, so
  // the block size gives no hint of the edit.
  GreyReductionLayout otherWidth = layout;
  otherWidth.width += 1;
  GreyReductionLayout otherFactor{};
  ASSERT_TRUE(PlanGreyReduction(33, 17, 1.5, &otherFactor));

  struct Case {
    const char* why;
    const BYTE* header;
    const BYTE* bits;
    DWORD stride;
    const GreyReductionLayout* layout;
  };
  // A row of 33 one-bit pixels takes (33 + 7) / 8 = 5 bytes, which is why a stride of 4 is too
  // short.
  const Case cases[] = {
      {"no header", nullptr, s.data(), s.stride, &layout},
      {"no source rows", s.header, nullptr, s.stride, &layout},
      {"stride shorter than a row's pixels", s.header, s.data(), 4, &layout},
      {"layout edited", s.header, s.data(), s.stride, &otherWidth},
      {"layout of another factor", s.header, s.data(), s.stride, &otherFactor},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> block(c.layout->blockBytes, 0);
    BuildGreyReduction(c.header, c.bits, 33, 17, c.stride, 2.0, *c.layout, block.data(), WhitePixels::kSetBits);
    // A build would put the header size, 40, in the first byte, so an all-zero block shows that
    // not even the header was written.
    EXPECT_EQ(block, std::vector<BYTE>(c.layout->blockBytes, 0)) << c.why;
  }
  // No block: nothing to do.
  BuildGreyReduction(s.header, s.data(), 33, 17, s.stride, 2.0, layout, nullptr, WhitePixels::kSetBits);
}

}  // namespace
