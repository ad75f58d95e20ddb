// The pictures built into the program, read through g_resourceTable: the
// toolbar strip (bitmap 128) and the icon groups 128 and 129.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "unit/resources/ResourceLookup.h"

using namespace resource_lookup;

namespace {

// The standard 16-colour palette in index order, as (red, green, blue).
const BYTE kStandardPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},  {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

// Checks a 16-entry table of RGBQUADs (blue, green, red, 0) at `at`.
void ExpectStandardPalette(const Bytes& b, std::size_t at) {
  // Reads past the end return 0, which would pass for the black entry, so the whole table of 16 ×
  // 4 bytes must be present first. A failure here leaves only this helper; the calling test goes
  // on.
  ASSERT_TRUE(b.Has(at, 64));
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("colour " + std::to_string(i));
    // The file stores blue first and kStandardPalette red first, so the offsets run backwards:
    // colour 1, (128, 0, 0), is stored as 0, 0, 128, 0.
    EXPECT_EQ(b.Byte(at + 4 * i + 2), kStandardPalette[i][0]);
    EXPECT_EQ(b.Byte(at + 4 * i + 1), kStandardPalette[i][1]);
    EXPECT_EQ(b.Byte(at + 4 * i + 0), kStandardPalette[i][2]);
    EXPECT_EQ(b.Byte(at + 4 * i + 3), 0u);
  }
}

// Palette index of pixel (x, y), y counted from the top, of 4-bit rows stored
// bottom row first.
int Pixel4(const Bytes& b, std::size_t bits, int width, int height, int x, int y) {
  // Rows are padded to whole 4-byte units: 144 pixels are 576 bits, or 72 bytes, and 16 pixels are
  // 64 bits, or 8 bytes.
  const std::size_t stride = std::size_t(width * 4 + 31) / 32 * 4;
  const BYTE v = BYTE(b.Byte(bits + std::size_t(height - 1 - y) * stride + std::size_t(x / 2)));
  // Two pixels share a byte, and the left one, with even x, is in the high four bits.
  return x % 2 == 0 ? v >> 4 : v & 0x0F;
}

// ---- toolbar strip ------------------------------------------------------------

class ToolbarBitmap : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so bytes() can use entry_ without
  // checking it again.
  void SetUp() override {
    entry_ = FindBinary(g_resourceTable.bitmaps, g_resourceTable.bitmapCount, IDR_MAINFRAME);
    ASSERT_NE(entry_, nullptr);
    ASSERT_NE(entry_->data, nullptr);
  }
  // A view of the table's own data, not a copy.
  Bytes bytes() const { return Bytes(entry_->data, entry_->size); }
  const BinaryResource* entry_ = nullptr;
};

// File header, info header and 16 palette entries of 4 bytes: the pixels start at byte 118.
constexpr std::size_t kBitsOffset = 14 + 40 + 64;

TEST_F(ToolbarBitmap, HeadersDescribe144By15At4BitsBottomUp) {
  const Bytes b = bytes();
  ASSERT_EQ(b.size(), kBitsOffset + 1080);
  // The letters are stored in reading order, 0x42 then 0x4D, and a little-endian read makes the
  // second one the high byte.
  EXPECT_EQ(b.Word(0), 0x4D42u);  // "BM"
  EXPECT_EQ(b.Dword(2), b.size());
  EXPECT_EQ(b.Dword(10), kBitsOffset);
  EXPECT_EQ(b.Dword(14), 40u);
  EXPECT_EQ(b.Long(18), 144);
  EXPECT_EQ(b.Long(22), 15) << "positive: bottom line first";
  EXPECT_EQ(b.Word(26), 1u);
  EXPECT_EQ(b.Word(28), 4u);
  EXPECT_EQ(b.Dword(30), BI_RGB);
  EXPECT_EQ(b.Dword(34), 1080u) << "15 rows of 72 bytes";
  // Zero means the full palette for the bit depth, 2^4 = 16 entries, so both values describe the
  // same 64-byte table.
  const DWORD clrUsed = b.Dword(46);
  EXPECT_TRUE(clrUsed == 0 || clrUsed == 16) << clrUsed;
  ExpectStandardPalette(b, 54);
}

TEST_F(ToolbarBitmap, NineImagesOnTheLightGreyBackground) {
  const Bytes b = bytes();
  ASSERT_EQ(b.size(), kBitsOffset + 1080);
  for (int n = 0; n < 9; ++n) {
    SCOPED_TRACE("image " + std::to_string(n));
    const int x0 = 16 * n;
    // Colour 7 is the light grey (192, 192, 192). The corners of each 16 × 15 image must show it,
    // so that neighbouring pictures do not touch there.
    for (auto [dx, dy] : {std::pair{0, 0}, {15, 0}, {0, 14}, {15, 14}})
      EXPECT_EQ(Pixel4(b, kBitsOffset, 144, 15, x0 + dx, dy), 7) << "corner " << dx << "," << dy;
    // Counts the pixels that differ from the background, out of 240 in each image.
    int drawn = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = x0; x < x0 + 16; ++x) drawn += Pixel4(b, kBitsOffset, 144, 15, x, y) != 7;
    // Image 3 sits under the zoom box and stays empty; every other one is a picture.
    if (n == 3) {
      EXPECT_EQ(drawn, 0);
    } else {
      EXPECT_GT(drawn, 20);
    }
  }
}

// ---- icons ----------------------------------------------------------------------

struct IconCase {
  UINT nID;
  // Becomes the last part of the test's name, so it must be unique and made of characters that
  // GoogleTest allows in names.
  const char* name;
};

class IconGroup : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconGroup, HoldsThirtyTwoAndSixteenAtFourBitsWithMasks) {
  const BinaryResource* entry = FindBinary(g_resourceTable.icons, g_resourceTable.iconCount, GetParam().nID);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->data, nullptr);
  const Bytes b(entry->data, entry->size);
  // A 6-byte directory header and two entries of 16 bytes, 38 bytes in all, must be present before
  // their fields mean anything.
  ASSERT_TRUE(b.Has(0, 6 + 2 * 16));
  EXPECT_EQ(b.Word(0), 0u);
  EXPECT_EQ(b.Word(2), 1u) << "type 1: icon";
  ASSERT_EQ(b.Word(4), 2u) << "two images";

  std::size_t end = 6 + 2 * 16;  // the images follow the directory without overlapping
  const int sizes[] = {32, 16};
  for (int k = 0; k < 2; ++k) {
    const int size = sizes[k];
    SCOPED_TRACE(std::to_string(size) + " x " + std::to_string(size));
    const std::size_t dir = 6 + 16 * std::size_t(k);
    EXPECT_EQ(b.Byte(dir + 0), std::uint32_t(size));
    EXPECT_EQ(b.Byte(dir + 1), std::uint32_t(size));
    EXPECT_EQ(b.Byte(dir + 2), 16u) << "colours";
    EXPECT_EQ(b.Word(dir + 4), 1u) << "planes";
    EXPECT_EQ(b.Word(dir + 6), 4u) << "bits per pixel";
    const std::size_t length = b.Dword(dir + 8), offset = b.Dword(dir + 12);
    // A gap before an image is allowed, but an overlap with the directory or the previous image is
    // not.
    ASSERT_GE(offset, end);
    ASSERT_TRUE(b.Has(offset, length));
    end = offset + length;

    const std::size_t xorStride = std::size_t(size * 4 + 31) / 32 * 4;
    // The mask has one bit a pixel but the same 4-byte padding, so the 16-pixel icon uses 4 bytes
    // a row although 2 would hold its bits.
    const std::size_t andStride = std::size_t(size + 31) / 32 * 4;
    const std::size_t xorBytes = xorStride * std::size_t(size), andBytes = andStride * std::size_t(size);
    // For 32 × 32 this is 40 + 64 + 512 + 128 = 744 bytes, and for 16 × 16 it is 40 + 64 + 128 +
    // 64 = 296.
    ASSERT_EQ(length, 40 + 64 + xorBytes + andBytes);
    EXPECT_EQ(b.Dword(offset), 40u);
    EXPECT_EQ(b.Long(offset + 4), size);
    EXPECT_EQ(b.Long(offset + 8), 2 * size) << "colour bits and mask together";
    EXPECT_EQ(b.Word(offset + 12), 1u);
    EXPECT_EQ(b.Word(offset + 14), 4u);
    EXPECT_EQ(b.Dword(offset + 16), BI_RGB);
    ExpectStandardPalette(b, offset + 40);

    // Where the mask lets the screen through, the colour must be 0, or the
    // screen would be inverted there instead of shown.
    const std::size_t bits = offset + 40 + 64, mask = bits + xorBytes;
    int transparent = 0, opaque = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // The mask is stored bottom row first like the colours, so y is flipped here just as
        // Pixel4 flips it.
        const std::size_t row = mask + std::size_t(size - 1 - y) * andStride;
        // The leftmost pixel is the highest bit: x = 0 shifts by 7 and x = 7 by 0. A set bit lets
        // the screen through.
        const bool through = (b.Byte(row + std::size_t(x / 8)) >> (7 - x % 8)) & 1;
        if (through) {
          ++transparent;
          EXPECT_EQ(Pixel4(b, bits, size, size, x, y), 0) << "at " << x << "," << y;
        } else {
          ++opaque;
        }
      }
    }
    EXPECT_GT(transparent, 0) << "the picture is not a plain square";
    // More than 512 of the 1024 pixels at size 32, and more than 128 of the 256 at size 16.
    EXPECT_GT(opaque, size * size / 2) << "the picture fills most of the square";
  }
  // After the loop, end is where the second image stops, so extra bytes at the tail would make the
  // sizes differ.
  EXPECT_EQ(end, b.size()) << "nothing after the last image";
}

// The same test runs once for each icon group, and the lambda names each run after its picture
// instead of its index.
INSTANTIATE_TEST_SUITE_P(Icons, IconGroup,
                         ::testing::Values(IconCase{IDR_MAINFRAME, "Application"},
                                           IconCase{IDI_DOCUMENT, "Document"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
