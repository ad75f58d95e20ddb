// The shipped sample page, samples/page.bmp: the picture the run command
// opens, so the document must accept it and a reduction must show a white
// sheet with grey text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/PackedDib.h"
#include "unit/resources/ResourceLookup.h"

using namespace resource_lookup;

namespace {

constexpr int kWidth = 2480, kHeight = 3508;     // A4 at 300 dpi
constexpr std::size_t kStride = 312;              // 2480 bits padded to 4 bytes
constexpr std::size_t kBitsOffset = 14 + 40 + 8;

std::vector<BYTE> ReadSample() {
  std::ifstream in(std::string(VISTREL_SOURCE_DIR) + "/samples/page.bmp", std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool White(const Bytes& b, int x, int y) {  // y from the top; rows are stored bottom-up
  const std::size_t row = kBitsOffset + std::size_t(kHeight - 1 - y) * kStride;
  return (b.Byte(row + std::size_t(x / 8)) >> (7 - x % 8)) & 1;
}

TEST(SamplePage, MonochromeA4At300DpiWithA40ByteHeader) {
  const std::vector<BYTE> file = ReadSample();
  ASSERT_EQ(file.size(), kBitsOffset + kStride * kHeight) << "samples/page.bmp missing or cut short";
  const Bytes b(file);
  EXPECT_EQ(b.Word(0), 0x4D42u);
  EXPECT_EQ(b.Dword(2), file.size());
  EXPECT_EQ(b.Dword(10), kBitsOffset);
  EXPECT_EQ(b.Dword(14), 40u);
  EXPECT_EQ(b.Long(18), kWidth);
  EXPECT_EQ(b.Long(22), kHeight);
  EXPECT_EQ(b.Word(26), 1u);
  EXPECT_EQ(b.Word(28), 1u);
  EXPECT_EQ(b.Dword(30), BI_RGB);
  EXPECT_EQ(b.Dword(46), 0u) << "biClrUsed 0: the two colours of a 1-bit picture";
  // Black is entry 0, white entry 1 (blue, green, red, 0).
  EXPECT_EQ(b.Dword(54), 0x00000000u);
  EXPECT_EQ(b.Dword(58), 0x00FFFFFFu);
  // The document keeps a picture only when the toolkit counts two colours.
  std::vector<BYTE> dib(file.begin() + 14, file.end());
  EXPECT_EQ(PackedDibColorCount(reinterpret_cast<LPSTR>(dib.data())), 2);
  EXPECT_EQ(PackedDibWidth(reinterpret_cast<LPSTR>(dib.data())), DWORD(kWidth));
  EXPECT_EQ(PackedDibHeight(reinterpret_cast<LPSTR>(dib.data())), DWORD(kHeight));
}

TEST(SamplePage, WhiteSheetWithBlackContentInsideTheMargins) {
  const std::vector<BYTE> file = ReadSample();
  ASSERT_EQ(file.size(), kBitsOffset + kStride * kHeight);
  const Bytes b(file);
  // The margins are white: set bits.
  for (int y : {0, 100, kHeight / 2, kHeight - 1})
    for (int x : {0, 100, kWidth - 100, kWidth - 1}) EXPECT_TRUE(White(b, x, y)) << x << "," << y;
  std::size_t black = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) black += !White(b, x, y);
  const double share = double(black) / (double(kWidth) * kHeight);
  EXPECT_GT(share, 0.02) << "the page has text and drawings";
  EXPECT_LT(share, 0.5) << "and is mostly white";
}

}  // namespace
