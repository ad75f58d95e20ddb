// ReduceImage as the document runs it: the block it allocates and stores,
// compared byte for byte with the plain reference loop, for every accepted
// kind of file; and the factors and sizes that give no reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "DocumentFixture.h"
#include "tests/support/reference/LiteralReduction.h"
#include "document/GreyReduction.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "support/ZoomTexts.h"

namespace {

BITMAPINFOHEADER HeaderOf(HGLOBAL hDib) {
  BITMAPINFOHEADER info{};
  const Bytes bytes = BlockPrefix(hDib, sizeof info);
  if (bytes.size() == sizeof info) std::memcpy(&info, bytes.data(), sizeof info);
  return info;
}

class DocumentReduceTest : public DocumentTest {};

TEST_F(DocumentReduceTest, ReductionOfEveryAcceptedKindEqualsTheReferenceAtEveryZoomText) {
  // Odd sizes, so that "65%" to "25%" reach past the last row and column.
  const Picture picture = Picture::Random(45, 31, 21);
  const Bytes kept = picture.KeptForm();
  const struct {
    const char* name;
    Bytes file;
  } kinds[] = {
      {"40-byte header", AsFile(kept, 48)},
      {"108-byte header", AsFile(WithLongInfoHeader(kept, 108), 116)},
      {"124-byte header", AsFile(WithLongInfoHeader(kept, 124), 132)},
      {"12-byte core header", picture.Into(DibBuilder::Core(45, 31, 1)).BuildFile()},
      {"top-down rows", picture.Into(DibBuilder::Info(45, -31, 1)).BuildFile()},
      {"8 bits, two colours", picture.Into(DibBuilder::Info(45, 31, 8).ClrUsed(2)).BuildFile()},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(OpenBytes(kind.file));
    for (double f : kZoomFactors) {
      SCOPED_TRACE("f = " + std::to_string(f));
      doc.ReduceImage(f);
      ASSERT_NE(doc.Reduced(), nullptr);
      EXPECT_EQ(BlockBytes(doc.Reduced()), LiteralReduction(kept, f));
    }
  }
}

// The reduced block is allocated without the memory layer's zero fill where
// the build zeroes its rows itself. A block of a size seen before reuses the
// pages of a freed one, which hold whatever was written there: none of it may
// show, in the pixels or in the bytes after each row's last pixel (rows of
// 3001 … 2251 pixels, blocks of 4.4 to 7.8 MB).
TEST_F(DocumentReduceTest, ABlockOnReusedPagesHoldsNothingOfWhatTheyHeld) {
  const Picture picture = Picture::Random(3001, 2600, 5);
  const Bytes kept = picture.KeptForm();
  ASSERT_TRUE(OpenBytes(AsFile(kept, 48)));
  for (double f : {1.0, 100.0 / 90, 100.0 / 85, 100.0 / 75}) {
    SCOPED_TRACE("f = " + std::to_string(f));
    GreyReductionLayout layout{};
    ASSERT_TRUE(PlanGreyReduction(3001, 2600, f, &layout));
    ASSERT_FALSE(GreyReductionNeedsZeroedBlock(layout));
    // No other block of this size is live: the reduction gets these pages.
    doc.ReduceImage(100.0);
    HGLOBAL dirty = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, layout.blockBytes);
    ASSERT_NE(dirty, nullptr);
    void* pages = nullptr;
    {
      ScopedGlobalLock lock(dirty);
      ASSERT_TRUE(lock);
      pages = lock.Address();
      std::memset(pages, 0xCD, layout.blockBytes);
    }
    GlobalFree(dirty);
    doc.ReduceImage(f);
    ASSERT_NE(doc.Reduced(), nullptr);
    {
      ScopedGlobalLock lock(doc.Reduced());
      ASSERT_EQ(lock.Address(), pages) << "the reduction did not reuse the freed pages";
    }
    EXPECT_EQ(BlockBytes(doc.Reduced()), LiteralReduction(kept, f));
  }
}

// Scanning and fax tools often store white paper as index 0 and ink as index
// 1. The reduction follows the table: white paper stays the brightest grey of
// its block side (the Part's 255, 252 and 240 up to "25%", 255 from d = 5 on),
// up to the last row and column, in every form the document keeps.
TEST_F(DocumentReduceTest, WhiteAtIndexZeroIsNotInverted) {
  const LONG width = 45, height = 61;
  auto page = [&](DibBuilder builder) {
    builder.Colors({RGB(255, 255, 255), RGB(0, 0, 0)});
    for (int y = 0; y < 20; ++y)  // ink: a 20 × 20 square at the top left
      for (int x = 0; x < 20; ++x) builder.SetPixel(x, y, 1);
    return builder;
  };
  const struct {
    const char* name;
    Bytes file;
  } kinds[] = {
      {"40-byte header", page(DibBuilder::Info(width, height, 1)).BuildFile()},
      {"124-byte header", AsFile(WithLongInfoHeader(page(DibBuilder::Info(width, height, 1)).Build(), 124), 132)},
      {"12-byte core header", page(DibBuilder::Core(width, height, 1)).BuildFile()},
      {"top-down rows", page(DibBuilder::Info(width, -height, 1)).BuildFile()},
      {"4 bits, two colours", page(DibBuilder::Info(width, height, 4).ClrUsed(2)).BuildFile()},
      {"8 bits, two colours", page(DibBuilder::Info(width, height, 8).ClrUsed(2)).BuildFile()},
  };
  const struct {
    const char* text;
    int white;
  } zooms[] = {{"100%", 255}, {"50%", 252}, {"25%", 240}, {"20%", 255}, {"7%", 255}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(OpenBytes(kind.file));
    const Bytes kept = BlockBytes(doc.Source());
    for (const auto& zoom : zooms) {
      SCOPED_TRACE(zoom.text);
      const double f = 100.0 / std::atof(zoom.text);
      doc.ReduceImage(f);
      ASSERT_NE(doc.Reduced(), nullptr);
      const Bytes block = BlockBytes(doc.Reduced());
      EXPECT_EQ(block, LiteralReduction(kept, f));
      const BITMAPINFOHEADER info = HeaderOf(doc.Reduced());
      const std::size_t stride = (std::size_t(info.biWidth) + 3) / 4 * 4;
      auto grey = [&](LONG x, LONG y) {  // y from the top, as shown
        return int(block.at(1064 + std::size_t(info.biHeight - 1 - y) * stride + std::size_t(x)));
      };
      EXPECT_EQ(grey(0, 0), 0) << "ink at the top left";
      EXPECT_EQ(grey(info.biWidth - 1, info.biHeight - 1), zoom.white) << "paper at the far corner";
      EXPECT_EQ(grey(info.biWidth - 1, 0), zoom.white) << "paper at the last column";
      EXPECT_EQ(grey(0, info.biHeight - 1), zoom.white) << "paper at the last row";
    }
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(DocumentReduceTest, FilesThatImageMagickWritesReduceAlike) {
  // BMP3: writes a 40-byte header, BMP: a 108-byte one.
  if (std::system("command -v convert-im6.q16 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "convert-im6.q16 (ImageMagick 6) is not installed";
  }
  TempFile folder;
  const std::string v3 = folder.folder() + "/v3.bmp", v4 = folder.folder() + "/v4.bmp";
  for (const std::string& target : {"BMP3:" + v3, "BMP:" + v4}) {
    const std::string command =
        "convert-im6.q16 -size 40x30 pattern:checkerboard -monochrome " + target + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  ASSERT_EQ(ReadFileBytes(v4).at(14), 108) << "ImageMagick no longer writes a 108-byte header";

  Bytes reductions[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(doc.OnOpenDocument((i == 0 ? v3 : v4).c_str())) << (i == 0 ? v3 : v4);
    doc.ReduceImage(2.0);
    reductions[i] = BlockBytes(doc.Reduced());
  }
  std::remove(v3.c_str());
  std::remove(v4.c_str());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(reductions[0], reductions[1]);
  EXPECT_EQ(HeaderOf(doc.Reduced()).biWidth, 20);
}

TEST_F(DocumentReduceTest, FourByFourAtFiftyPercent) {
  // First stored row: pixels 0 and 1 set; second stored row: pixel 0 set.
  Bytes content = DibBuilder::Info(4, 4, 1).Build();
  content[48] = 0xC0;
  content[52] = 0x80;
  ASSERT_TRUE(OpenBytes(AsFile(content, 48)));
  doc.ReduceImage(2.0);
  const Bytes block = BlockBytes(doc.Reduced());
  ASSERT_EQ(block.size(), 1064u + 4 * 2);
  EXPECT_EQ(block[1064 + 0], 189);  // 3 set bits × 63
  EXPECT_EQ(block[1064 + 4], 0);    // pixel (0, 1): the row above
}

TEST_F(DocumentReduceTest, FactorOneGivesAGreyCopyOfTheSameSize) {
  const Picture picture = Picture::Random(13, 7, 2);
  ASSERT_TRUE(OpenBytes(picture.Into(DibBuilder::Info(13, 7, 1)).BuildFile()));
  doc.ReduceImage(1.0);
  const BITMAPINFOHEADER info = HeaderOf(doc.Reduced());
  EXPECT_EQ(info.biWidth, 13);
  EXPECT_EQ(info.biHeight, 7);
  EXPECT_EQ(info.biBitCount, 8);
  const Bytes block = BlockBytes(doc.Reduced());
  for (LONG y = 0; y < 7; ++y)
    for (LONG x = 0; x < 13; ++x) {
      // Stored bottom-up, 16 bytes a row.
      EXPECT_EQ(block.at(1064 + std::size_t(6 - y) * 16 + std::size_t(x)), picture.At(x, y) ? 255 : 0)
          << x << ", " << y;
    }
}

TEST_F(DocumentReduceTest, InfiniteFactorGivesAReductionWithoutPixels) {
  ASSERT_TRUE(OpenBytes(DibBuilder::Info(100, 80, 1).Fill(1).BuildFile()));
  doc.ReduceImage(std::numeric_limits<double>::infinity());
  ASSERT_NE(doc.Reduced(), nullptr);
  EXPECT_EQ(GlobalSize(doc.Reduced()), 1064u);
  const BITMAPINFOHEADER info = HeaderOf(doc.Reduced());
  EXPECT_EQ(info.biWidth, 0);
  EXPECT_EQ(info.biHeight, 0);
  EXPECT_EQ(info.biSizeImage, 0u);
  EXPECT_EQ(doc.GetDisplayDib(), doc.Reduced());
}

TEST_F(DocumentReduceTest, FactorsThatChangeNothing) {
  // Without a source, no factor makes anything.
  for (double f : {1.0, 2.0, std::numeric_limits<double>::infinity()}) {
    doc.ReduceImage(f);
    EXPECT_EQ(StateOf(doc), DocState::Empty);
  }
  ASSERT_TRUE(OpenBytes(DibBuilder::Info(16, 16, 1).BuildFile()));
  doc.ReduceImage(2.0);
  const Bytes before = BlockBytes(doc.Reduced());
  const HPACKEDDIB reduced = doc.Reduced();
  for (double f : {0.5, 0.999999, 0.0, -2.0, -std::numeric_limits<double>::infinity(), std::nan("")}) {
    SCOPED_TRACE(f);
    doc.ReduceImage(f);
    EXPECT_EQ(doc.Reduced(), reduced);
  }
  EXPECT_EQ(BlockBytes(doc.Reduced()), before);
}

TEST_F(DocumentReduceTest, SameFactorTwiceGivesAFreshIdenticalReduction) {
  ASSERT_TRUE(OpenBytes(Picture::Random(30, 30, 9).Into(DibBuilder::Info(30, 30, 1)).BuildFile()));
  doc.ReduceImage(100.0 / 35);
  const HPACKEDDIB first = doc.Reduced();
  const Bytes bytes = BlockBytes(first);
  const std::size_t live = global_memory::LiveBlockCount();
  doc.ReduceImage(100.0 / 35);
  EXPECT_NE(doc.Reduced(), first);
  EXPECT_EQ(BlockBytes(doc.Reduced()), bytes);
  EXPECT_EQ(global_memory::LiveBlockCount(), live);
}

TEST_F(DocumentReduceTest, ReductionTooLargeToRepresentLeavesTheSourceShown) {
  // At "100%" these would need more pixel bytes than the 32-bit image-size
  // field holds (70000 × 70000), or a row stride whose 32-bit arithmetic
  // wraps (8 × (2^31 - 1)). The blocks carry only the header and the table:
  // the layout must be refused before a pixel is read.
  const struct {
    LONG width, height;
  } sizes[] = {{70000, 70000}, {0x7FFFFFFF, 1}, {1, 0x7FFFFFFF}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    TestDoc big;
    big.AdoptSource(DibBuilder::Info(size.width, size.height, 1).PixelData({}).BuildBlock());
    ASSERT_NE(big.Source(), nullptr);
    big.ReduceImage(1.0);
    EXPECT_EQ(StateOf(big), DocState::Loaded);
    EXPECT_EQ(big.GetDisplayDib(), big.Source());
  }
}

TEST_F(DocumentReduceTest, FailedAllocationReleasesTheFormerReduction) {
  ASSERT_TRUE(OpenBytes(DibBuilder::Info(16, 16, 1).BuildFile()));
  doc.ReduceImage(2.0);
  const std::size_t live = global_memory::LiveBlockCount();
  global_memory::FailAllocation(1);
  doc.ReduceImage(4.0);
  global_memory::FailAllocation(0);
  EXPECT_EQ(StateOf(doc), DocState::Loaded);
  EXPECT_EQ(global_memory::LiveBlockCount(), live - 1);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
