// Pictures at the far end of the sizes: a 40000 × 40000 large-format scan
// (a 200-MB file) that opens, reduces and paints, and pictures whose 8-bit
// reduction cannot be described in the header's 32-bit arithmetic, which stay
// shown unreduced. The time and memory these cost are measured in
// bench/scale_bench.cpp, not here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "document/GreyReduction.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "support/DibBuilder.h"
#include "unit/faults/DocumentProbe.h"
#include "unit/scale/SparseBitmapFile.h"

namespace {

constexpr std::uint32_t kScanSide = 40000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

std::int64_t Rounded(double x) { return std::int64_t(x + 0.5); }

// A few white pixels on black: the corners, a pixel at the far corner of the
// first screenful, and a 40 × 40 white square at (1000, 500).
std::vector<SparsePixel> ScanPixels() {
  std::vector<SparsePixel> pixels = {{0, 0}, {1919, 1079}, {kScanSide - 1, kScanSide - 1}, {kScanSide - 1, 0}};
  for (std::uint32_t y = 500; y < 540; ++y)
    for (std::uint32_t x = 1000; x < 1040; ++x) pixels.push_back({x, y});
  return pixels;
}

class ScaleTest : public ::testing::Test {
 protected:
  LiveBlockCheck noLeaks_;
  MessageLog log_;
};

TEST_F(ScaleTest, LargeFormatScanOpensReducesAndPaints) {
  TempFile file;
  ASSERT_TRUE(WriteSparseMonochromeFile(file.path(), kScanSide, kScanSide, ScanPixels()));
  ProbeDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(file.c_str()));
  ASSERT_TRUE(doc.IsLoaded());
  EXPECT_TRUE(log_.messages.empty());

  {
    // The first screenful and the last one.
    PaintSurface first(1920, 1080);
    EXPECT_NE(first.PaintLikeTheView(doc.GetDisplayDib()), 0);
    EXPECT_EQ(first.At(0, 0), kWhite);
    EXPECT_EQ(first.At(1, 0), kBlack);
    EXPECT_EQ(first.At(1919, 1079), kWhite);
    EXPECT_EQ(first.At(1000, 500), kWhite);
    EXPECT_EQ(first.At(1039, 539), kWhite);
    EXPECT_EQ(first.At(1040, 539), kBlack);
    PaintSurface last(1920, 1080, POINT{kScanSide - 1920, kScanSide - 1080});
    EXPECT_NE(last.PaintLikeTheView(doc.GetDisplayDib()), 0);
    EXPECT_EQ(last.At(kScanSide - 1, kScanSide - 1), kWhite);
    EXPECT_EQ(last.At(kScanSide - 2, kScanSide - 1), kBlack);
  }

  // The zoom texts that make small reductions: the large ones (1.6 GB at
  // "100%") are measured by the benchmark, where the build is optimised. At
  // "25%" the square covers reduced pixels 250 to 259 by 125 to 134 fully.
  for (double percentage : {50.0, 35.0, 25.0}) {
    const double f = 100.0 / percentage;
    SCOPED_TRACE(std::to_string(percentage) + "%");
    doc.ReduceImage(f);
    ASSERT_TRUE(doc.IsReduced());
    LONG width, height;
    {
      ScopedGlobalLock lock(doc.Reduced());
      ASSERT_TRUE(lock);
      width = LONG(PackedDibWidth(lock.As<char>()));
      height = LONG(PackedDibHeight(lock.As<char>()));
    }
    EXPECT_EQ(width, Rounded(kScanSide / f));
    EXPECT_EQ(height, Rounded(kScanSide / f));

    PaintSurface surface(1920, 1080);
    EXPECT_NE(surface.PaintLikeTheView(doc.GetDisplayDib()), 0);
    const std::int64_t d = Rounded(f);
    const unsigned full = unsigned(255 / d / d * d * d);
    // A reduced pixel that lies wholly inside the white square.
    const LONG inside = LONG((1000 + 2 * d) / f);
    const LONG insideY = LONG((500 + 2 * d) / f);
    EXPECT_EQ(surface.At(inside, insideY), GreyPixel(full));
    EXPECT_EQ(surface.At(inside, 10), GreyPixel(0));
    // The top-left pixel is one of d × d.
    EXPECT_EQ(surface.At(0, 0), GreyPixel(unsigned(255 / d / d)));
  }
}

// The 8-bit row of a 2^29-pixel-wide picture needs (2^29 × 8 + 31) / 32 × 4
// bytes, a sum beyond 32 bits: such a reduction cannot be described and the
// source stays shown. Two rows of 64 MiB.
TEST_F(ScaleTest, ReductionWhoseRowCannotBeSizedLeavesTheSourceShown) {
  constexpr std::uint32_t kWidth = std::uint32_t(1) << 29;
  TempFile file;
  ASSERT_TRUE(WriteSparseMonochromeFile(file.path(), kWidth, 2, {{0, 0}, {kWidth - 1, 0}}));
  ProbeDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(file.c_str()));
  const std::size_t live = global_memory::LiveBlockCount();
  doc.ReduceImage(1.0);
  EXPECT_TRUE(doc.IsLoaded()) << "no reduction, and the source is displayed";
  EXPECT_EQ(doc.GetDisplayDib(), doc.Source());
  EXPECT_EQ(global_memory::LiveBlockCount(), live);
  EXPECT_TRUE(log_.messages.empty());

  PaintSurface surface(64, 2);
  EXPECT_NE(surface.PaintLikeTheView(doc.GetDisplayDib()), 0);
  EXPECT_EQ(surface.At(0, 0), kWhite);
  EXPECT_EQ(surface.At(1, 0), kBlack);

  // "25%" fits (one row of 2^27 bytes): the document makes it.
  doc.ReduceImage(4.0);
  ASSERT_TRUE(doc.IsReduced());
  const Bytes header = BlockBytes(doc.Reduced());
  EXPECT_EQ(ReadField<LONG>(header.data() + 4), LONG(kWidth / 4));
  EXPECT_EQ(ReadField<LONG>(header.data() + 8), 1);
  // Its 4 × 4 block holds the white top-left pixel once and, past the source's
  // two rows, the top row twice more: 3 of 16 samples.
  EXPECT_EQ(header[kGreyReductionPixelOffset], 3 * 15);
}

// Where the 32-bit fields stop: sizes are computed exactly or refused, never
// wrapped. A 65535 × 65535 picture (the largest core header) at "100%" needs
// 65536 × 65535 pixel bytes, just inside 32 bits; one more byte of stride is not.
TEST_F(ScaleTest, ReductionSizesAreExactOrRefusedNeverWrapped) {
  GreyReductionLayout layout;
  ASSERT_TRUE(PlanGreyReduction(65535, 65535, 1.0, &layout));
  EXPECT_EQ(layout.stride, 65536u);
  EXPECT_EQ(std::uint64_t(layout.pixelBytes), 65536ull * 65535ull);
  EXPECT_EQ(std::uint64_t(layout.blockBytes), 65536ull * 65535ull + 1064);

  const struct {
    LONG width, height;
    double f;
    bool representable;
  } cases[] = {
      {65536, 65535, 1.0, true},           // 2^32 - 2^16 bytes
      {65537, 65536, 1.0, false},          // 65540 × 65536 > 2^32 - 1
      {536870908, 1, 1.0, true},           // 8 × W + 31 = 2^32 - 1
      {536870909, 1, 1.0, false},          // one more pixel wraps the stride formula
      {0x7FFFFFFF, 0x7FFFFFFF, 1.0, false},
      {0x7FFFFFFF, 0x7FFFFFFF, 1e6, true}, // 2147 × 2147
      {0x7FFFFFFF, 0x7FFFFFFF, INFINITY, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at factor " + std::to_string(c.f));
    GreyReductionLayout l;
    ASSERT_EQ(PlanGreyReduction(c.width, c.height, c.f, &l), c.representable);
    if (!c.representable) continue;
    const std::uint64_t stride = (std::uint64_t(l.width) * 8 + 31) / 32 * 4;
    EXPECT_EQ(std::uint64_t(l.stride), stride);
    EXPECT_EQ(std::uint64_t(l.pixelBytes), stride * std::uint64_t(l.height));
    EXPECT_LE(std::uint64_t(l.pixelBytes), 0xFFFFFFFFull);
    EXPECT_EQ(std::uint64_t(l.blockBytes), std::uint64_t(l.pixelBytes) + 1064);
  }
}

}  // namespace
