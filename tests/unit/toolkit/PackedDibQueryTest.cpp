/*
 * Checks the packed bitmap header queries against a table of hand-built headers and expected
 * answers. Each row's builder produces a fresh byte block, whose address goes straight to the
 * queries without a global memory handle. The remaining tests cover what the table leaves out: the
 * extreme signed values, a header at an odd address and the null address. The tests share only the
 * constant table, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "support/DibBuilder.h"
#include "toolkit/PackedDib.h"

namespace {

struct QueryCase {
  const char* name;
  DibBuilder dib;
  WORD colorCount;
  // Bytes, not entries, kept to 16 bits: 16384 entries of 4 bytes make 65536, which is stored as
  // 0.
  WORD tableSize;
  // Counted from the header's first byte: the size field plus the wrapped table size, so 5 info
  // entries give 40 + 20 = 60.
  std::size_t pixelOffset;
  // Unsigned like the query's result, so a stored -4 is expected as 4294967292.
  DWORD width;
  DWORD height;
};

// The expected values are the format's, worked out by hand.
const QueryCase kCases[] = {
    {"info 1 bit", DibBuilder::Info(33, 2, 1), 2, 8, 48, 33, 2},
    {"info 1 bit, biClrUsed 5", DibBuilder::Info(33, 2, 1).ClrUsed(5), 5, 20, 60, 33, 2},
    {"core 1 bit", DibBuilder::Core(33, 2, 1), 2, 6, 18, 33, 2},
    {"info 4 bits", DibBuilder::Info(3, 4, 4), 16, 64, 104, 3, 4},
    {"core 4 bits", DibBuilder::Core(3, 4, 4), 16, 48, 60, 3, 4},
    {"info 8 bits", DibBuilder::Info(5, 3, 8), 256, 1024, 1064, 5, 3},
    {"core 8 bits", DibBuilder::Core(5, 3, 8), 256, 768, 780, 5, 3},
    {"info 2 bits", DibBuilder::Info(7, 1, 2), 0, 0, 40, 7, 1},
    {"info 0 bits", DibBuilder::Info(7, 1, 0), 0, 0, 40, 7, 1},
    {"info 16 bits", DibBuilder::Info(7, 1, 16), 0, 0, 40, 7, 1},
    {"info 24 bits", DibBuilder::Info(1, 1, 24), 0, 0, 40, 1, 1},
    {"info 24 bits, biClrUsed 3", DibBuilder::Info(1, 1, 24).ClrUsed(3), 3, 12, 52, 1, 1},
    {"info 32 bits", DibBuilder::Info(2, 2, 32), 0, 0, 40, 2, 2},
    {"core 24 bits", DibBuilder::Core(1, 1, 24), 0, 0, 12, 1, 1},
    {"core 2 bits", DibBuilder::Core(1, 1, 2), 0, 0, 12, 1, 1},
    // biClrUsed decides alone, through its low 16 bits.
    {"biClrUsed 2 with 24 bits", DibBuilder::Info(1, 1, 24).ClrUsed(2), 2, 8, 48, 1, 1},
    {"biClrUsed 65536", DibBuilder::Info(1, 1, 1).ClrUsed(65536), 0, 0, 40, 1, 1},
    {"biClrUsed 65536 + 5", DibBuilder::Info(1, 1, 1).ClrUsed(65536 + 5), 5, 20, 60, 1, 1},
    // Above 16383 entries the 16-bit table size wraps.
    {"biClrUsed 16384", DibBuilder::Info(1, 1, 8).ClrUsed(16384), 16384, 0, 40, 1, 1},
    {"biClrUsed 16385", DibBuilder::Info(1, 1, 8).ClrUsed(16385), 16385, 4, 44, 1, 1},
    {"biClrUsed 65535", DibBuilder::Info(1, 1, 8).ClrUsed(65535), 65535, 65532, 40 + 65532, 1, 1},
    // Any size field but 40 is read with the core layout, whatever follows.
    {"size 108, core bytes", DibBuilder::Core(9, 6, 8).HeaderSize(108), 256, 768, 108 + 768, 9, 6},
    {"size 108, info bytes", DibBuilder::Info(300, 200, 8).HeaderSize(108), 0, 0, 108, 300, 0},
    {"core 65535 wide", DibBuilder::Core(65535, 65535, 1).PixelData({}), 2, 6, 18, 65535, 65535},
    {"info negative height", DibBuilder::Info(4, -7, 1), 2, 8, 48, 4, DWORD(-7)},
    {"info negative width", DibBuilder::Info(-4, 7, 1), 2, 8, 48, DWORD(-4), 7},
};

TEST(PackedDibQueryTest, HeaderQueriesFollowTheLayoutRules) {
  for (const QueryCase& c : kCases) {
    // The expectations below don't stop the loop, so the trace tells which row a failure belongs
    // to.
    SCOPED_TRACE(c.name);
    Bytes bytes = c.dib.Build();
    LPSTR lpDib = reinterpret_cast<LPSTR>(bytes.data());
    EXPECT_EQ(PackedDibColorCount(lpDib), c.colorCount);
    EXPECT_EQ(PackedDibColorTableSize(lpDib), c.tableSize);
    EXPECT_EQ(PackedDibBits(lpDib) - lpDib, std::ptrdiff_t(c.pixelOffset));
    EXPECT_EQ(PackedDibWidth(lpDib), c.width);
    EXPECT_EQ(PackedDibHeight(lpDib), c.height);
  }
}

TEST(PackedDibQueryTest, SignedInfoFieldsComeBackAsStored) {
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit a 32-bit
  // int before the minus applies.
  Bytes bytes = DibBuilder::Info(-1, -2147483647 - 1, 1).Build();
  LPSTR lpDib = reinterpret_cast<LPSTR>(bytes.data());
  EXPECT_EQ(LONG(PackedDibWidth(lpDib)), -1);
  EXPECT_EQ(LONG(PackedDibHeight(lpDib)), -2147483647 - 1);
}

TEST(PackedDibQueryTest, FieldsAreReadAtAnyAlignment) {
  Bytes bytes = DibBuilder::Info(33, 2, 1).ClrUsed(5).Build();
  // One leading byte pushes the header off its natural alignment; a query that dereferenced a
  // DWORD pointer there could fault on some processors.
  Bytes shifted(1, 0xAA);
  shifted.insert(shifted.end(), bytes.begin(), bytes.end());
  LPSTR lpDib = reinterpret_cast<LPSTR>(shifted.data()) + 1;
  EXPECT_EQ(PackedDibColorCount(lpDib), 5);
  EXPECT_EQ(PackedDibWidth(lpDib), 33u);
  // Measured from the shifted address, so the leading byte does not count: 40 + 5 * 4.
  EXPECT_EQ(PackedDibBits(lpDib) - lpDib, 60);
}

TEST(PackedDibQueryTest, NullAddressGivesZeroAnswers) {
  // Each query has to test the address before reading the size field, which lies at offset 0.
  EXPECT_EQ(PackedDibBits(nullptr), nullptr);
  EXPECT_EQ(PackedDibWidth(nullptr), 0u);
  EXPECT_EQ(PackedDibHeight(nullptr), 0u);
  EXPECT_EQ(PackedDibColorTableSize(nullptr), 0);
  EXPECT_EQ(PackedDibColorCount(nullptr), 0);
}

}  // namespace
