// RotatePackedDib: sizes of the turned box, where each source pixel lands, the
// fill of uncovered pixels at every depth, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/win32/GlobalMemory.h"
#include "toolkit/PackedDib.h"
#include "unit/drawing/TestDib.h"

namespace {

using test_dib::Dib;

const float kHalfPi = float(M_PI / 2);
const float kPi = float(M_PI);

// The rotation of the bytes as a caller makes it: from a movable block of
// exactly their length, locked for the call. *unchanged tells whether the
// block still holds the same bytes afterwards.
HGLOBAL RotateInBlock(const std::vector<BYTE>& bytes, float angle, COLORREF fill, bool* unchanged = nullptr) {
  test_dib::Block block(bytes);
  EXPECT_NE(block.get(), nullptr);
  auto* lpDib = static_cast<LPSTR>(GlobalLock(block.get()));
  HGLOBAL turned = RotatePackedDib(lpDib, angle, fill);
  if (unchanged) *unchanged = std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const BYTE*>(lpDib));
  GlobalUnlock(block.get());
  return turned;
}

// The turned picture, read through the same hand-made layout as the source.
class Rotated {
 public:
  Rotated(const Dib& source, float angle, COLORREF fill)
      : handle_(RotateInBlock(source.bytes, angle, fill, &sourceUnchanged_)) {
    if (handle_ == NULL) return;
    const auto* p = static_cast<const BYTE*>(handle_);
    view_ = source;
    view_.width = ReadField<LONG>(p + 4);
    view_.height = ReadField<LONG>(p + 8);
    view_.bytes.assign(p, p + view_.BitsOffset() + view_.RowBytes() * view_.Rows());
  }
  Rotated(const Rotated&) = delete;
  Rotated& operator=(const Rotated&) = delete;
  ~Rotated() {
    if (handle_ != NULL) GlobalFree(handle_);
  }
  HGLOBAL handle() const { return handle_; }
  bool sourceUnchanged() const { return sourceUnchanged_; }
  const Dib& dib() const { return view_; }
  LONG width() const { return view_.width; }
  LONG height() const { return view_.height; }
  DWORD sizeImage() const { return ReadField<DWORD>(view_.bytes.data() + 20); }
  std::uint32_t Get(std::int64_t k, std::int64_t j) const { return view_.Get(k, std::size_t(j)); }
  const BYTE* Row(std::int64_t j) const {
    return view_.bytes.data() + view_.BitsOffset() + std::size_t(j) * view_.RowBytes();
  }

 private:
  bool sourceUnchanged_ = false;
  HGLOBAL handle_;
  Dib view_;
};

class RotateTest : public testing::Test {
 protected:
  void SetUp() override { liveBlocks_ = global_memory::LiveBlockCount(); }
  void TearDown() override { EXPECT_EQ(global_memory::LiveBlockCount(), liveBlocks_); }
  std::size_t liveBlocks_ = 0;
};

std::uint32_t Mask(unsigned bitCount) {
  return bitCount >= 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
}

// A picture of the depth whose pixels tell their positions apart as far as the
// depth allows; paletted depths get a full table of distinct colours, bit fields
// their three masks.
Dib PatternDib(LONG width, LONG height, WORD bitCount, DWORD compression = BI_RGB) {
  std::vector<DWORD> entries;
  if (compression == BI_BITFIELDS) {
    entries = bitCount == 16 ? std::vector<DWORD>{0xF800, 0x07E0, 0x001F}
                             : std::vector<DWORD>{0xFF0000, 0x00FF00, 0x0000FF};
  }
  if (bitCount <= 8) {
    for (unsigned i = 0; i < (1u << bitCount); ++i) entries.push_back(0x010000 * i + 0x80);
  }
  Dib dib = test_dib::InfoDib(width, height, bitCount, entries);
  dib.compression = compression;
  dib.Build();
  for (LONG row = 0; row < height; ++row) {
    for (LONG x = 0; x < width; ++x) dib.Set(x, std::size_t(row), test_dib::Pattern(x, row) & Mask(bitCount));
  }
  return dib;
}

struct DepthCase {
  WORD bitCount;
  DWORD compression;
};
void PrintTo(const DepthCase& c, std::ostream* os) {
  *os << c.bitCount << " bits" << (c.compression == BI_BITFIELDS ? ", bit fields" : "");
}
std::string DepthName(const testing::TestParamInfo<DepthCase>& info) {
  return "Bits" + std::to_string(info.param.bitCount) +
         (info.param.compression == BI_BITFIELDS ? "BitFields" : "");
}
const DepthCase kDepths[] = {{1, BI_RGB},  {4, BI_RGB},  {8, BI_RGB},        {16, BI_RGB},
                             {16, BI_BITFIELDS}, {24, BI_RGB}, {32, BI_RGB}, {32, BI_BITFIELDS}};

class RotateDepth : public RotateTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(RotateDepth, ZeroAngleKeepsEveryPixelAndTheHeader) {
  const DepthCase& c = GetParam();
  const Dib source = PatternDib(13, 5, c.bitCount, c.compression);
  const std::vector<BYTE> before = source.bytes;
  Rotated turned(source, 0.0f, 0x00123456);
  ASSERT_NE(turned.handle(), nullptr);
  EXPECT_EQ(GlobalLock(turned.handle()), turned.handle());  // a fixed block
  GlobalUnlock(turned.handle());
  ASSERT_EQ(turned.width(), 13);
  ASSERT_EQ(turned.height(), 5);
  for (int j = 0; j < 5; ++j) {
    for (int k = 0; k < 13; ++k) ASSERT_EQ(turned.Get(k, j), source.Get(k, std::size_t(j))) << k << ", " << j;
  }
  // Header and table are the source's but for the image size.
  std::vector<BYTE> expectedHead(source.bytes.begin(), source.bytes.begin() + std::ptrdiff_t(source.BitsOffset()));
  WriteField<DWORD>(expectedHead.data() + 20, DWORD(source.RowBytes() * 5));
  EXPECT_EQ(std::vector<BYTE>(turned.dib().bytes.begin(),
                              turned.dib().bytes.begin() + std::ptrdiff_t(source.BitsOffset())),
            expectedHead);
  EXPECT_EQ(source.bytes, before);  // the source is only read
  EXPECT_TRUE(turned.sourceUnchanged());
}

TEST_P(RotateDepth, QuarterTurnMovesEachPixelWhereItBelongs) {
  // pi/2 on 100 x 50: a 50 x 100 box from x = -50. Pixel (0, 0) is uncovered; in
  // row 0, pixel k shows source (0, 50 - k); in each row j >= 1, pixel k shows
  // source (j, 49 - k).
  const DepthCase& c = GetParam();
  const Dib source = PatternDib(100, 50, c.bitCount, c.compression);
  Rotated turned(source, kHalfPi, 0x00FFFFFF);
  ASSERT_NE(turned.handle(), nullptr);
  ASSERT_EQ(turned.width(), 50);
  ASSERT_EQ(turned.height(), 100);
  EXPECT_EQ(turned.sizeImage(), test_dib::Stride(50, c.bitCount) * 100);
  for (int j = 0; j < 100; ++j) {
    for (int k = (j == 0 ? 1 : 0); k < 50; ++k) {
      const std::uint32_t expected = j == 0 ? source.Get(0, std::size_t(50 - k)) : source.Get(j, std::size_t(49 - k));
      ASSERT_EQ(turned.Get(k, j), expected) << k << ", " << j;
    }
  }
}

TEST_P(RotateDepth, HalfTurnLeavesColumnZeroUncovered) {
  // pi on 100 x 50: the same size from (-100, -50); pixel (k, j), k >= 1, shows
  // source (100 - k, 49 - j).
  const DepthCase& c = GetParam();
  const Dib source = PatternDib(100, 50, c.bitCount, c.compression);
  Rotated turned(source, kPi, 0x00000000);
  ASSERT_NE(turned.handle(), nullptr);
  ASSERT_EQ(turned.width(), 100);
  ASSERT_EQ(turned.height(), 50);
  for (int j = 0; j < 50; ++j) {
    ASSERT_EQ(turned.Get(0, j), 0u) << j;  // fill black: index 0 absent, word 0
    for (int k = 1; k < 100; ++k) ASSERT_EQ(turned.Get(k, j), source.Get(100 - k, std::size_t(49 - j)));
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, RotateDepth, testing::ValuesIn(kDepths), DepthName);

TEST_F(RotateTest, MinusQuarterTurnBoxReachesDownToMinus100) {
  // -pi/2 on 100 x 50: 50 x 100 from y = -100, so destination row j is turned
  // row j - 100: pixel (k, j), k >= 1, shows source (99 - j, k); column 0 shows
  // source (100 - j, 0), which for row 0 lies outside.
  const Dib source = PatternDib(100, 50, 32);
  Rotated turned(source, -kHalfPi, 0x00ABCDEF);
  ASSERT_EQ(turned.width(), 50);
  ASSERT_EQ(turned.height(), 100);
  EXPECT_EQ(turned.Get(0, 0), 0x00EFCDABu);  // fill B, G, R, 0 as a word
  for (int j = 0; j < 100; ++j) {
    if (j >= 1) {
      ASSERT_EQ(turned.Get(0, j), source.Get(100 - j, 0)) << j;
    }
    for (int k = 1; k < 50; ++k) ASSERT_EQ(turned.Get(k, j), source.Get(99 - j, std::size_t(k))) << k << ", " << j;
  }
}

TEST_F(RotateTest, RoundingRulesDecideBorderlinePixels) {
  // Pixels whose source lies next to an integer boundary: the row terms rounded
  // to float once per row, the rest in double, put them where listed (row terms
  // left in double move the first one column to the left; sums rounded to float,
  // the second one column to the right).
  struct Pin {
    LONG width, height;
    float angle;
    int k, j;
    LONG srcX, srcY;
  };
  const Pin pins[] = {{200, 120, 0.04f, 3, 75, 2, 74}, {300, 300, 0.25f, 46, 239, 31, 238}};
  for (const Pin& pin : pins) {
    SCOPED_TRACE(pin.angle);
    const Dib source = PatternDib(pin.width, pin.height, 32);
    Rotated turned(source, pin.angle, 0);
    ASSERT_NE(turned.handle(), nullptr);
    EXPECT_EQ(turned.Get(pin.k, pin.j), source.Get(pin.srcX, std::size_t(pin.srcY)));
  }
}

TEST_F(RotateTest, TurnedBoxSizes) {
  struct Box {
    LONG width, height;
    float angle;
    LONG newWidth, newHeight;
  };
  const Box boxes[] = {
      {100, 50, float(3 * M_PI / 4), 106, 105},
      {100, 50, -kPi, 100, 50},
      {0, 10, float(M_PI / 4), 7, 7},   // nothing to sample, the box all the same
      {0, 10, 0.0f, 0, 10},             // no pixel bytes at all
      {10, 0, 0.0f, 10, 0},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(testing::Message() << box.width << " x " << box.height << " at " << box.angle);
    Rotated turned(PatternDib(box.width, box.height, 8), box.angle, 0);
    ASSERT_NE(turned.handle(), nullptr);
    EXPECT_EQ(turned.width(), box.newWidth);
    EXPECT_EQ(turned.height(), box.newHeight);
    EXPECT_EQ(turned.sizeImage(), test_dib::Stride(box.newWidth, 8) * std::size_t(box.newHeight));
    EXPECT_GE(GlobalSize(turned.handle()), 40 + 1024 + turned.sizeImage());
  }
}

TEST_F(RotateTest, EmptySourceLeavesEveryPixelUncovered) {
  // 24 bits, so every pixel is written with the fill one by one.
  Rotated turned(PatternDib(0, 10, 24), float(M_PI / 4), RGB(1, 2, 3));
  ASSERT_EQ(turned.width(), 7);
  for (int j = 0; j < turned.height(); ++j) {
    for (int k = 0; k < 7; ++k) ASSERT_EQ(turned.Get(k, j), 0x010203u);
  }
}

// ---- fill of uncovered pixels ----------------------------------------------------

// The half turn of a 3 x 2 picture leaves its column 0 uncovered.
TEST_F(RotateTest, SixteenBitFillWords) {
  struct Fill {
    DWORD compression;
    DWORD redMask;
    std::uint32_t word;
  };
  const Fill fills[] = {{BI_RGB, 0, 0x7E00}, {BI_BITFIELDS, 0x7C00, 0x7E00}, {BI_BITFIELDS, 0xF800, 0xFC00}};
  for (const Fill& fill : fills) {
    SCOPED_TRACE(fill.word);
    Dib source = PatternDib(3, 2, 16, fill.compression);
    if (fill.compression == BI_BITFIELDS) WriteField<DWORD>(source.bytes.data() + 40, fill.redMask);
    Rotated turned(source, kPi, RGB(255, 128, 0));
    ASSERT_EQ(turned.width(), 3);
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(turned.Get(0, j), fill.word);
      EXPECT_EQ(turned.Row(j)[6], 0);  // row padding stays 0
      EXPECT_EQ(turned.Row(j)[7], 0);
    }
  }
}

TEST_F(RotateTest, TwentyFourAndThirtyTwoBitFillBytes) {
  Dib source = PatternDib(3, 2, 24);
  for (std::size_t row = 0; row < 2; ++row) std::memset(source.Row(row), 0xAA, source.RowBytes());
  Rotated turned(source, kPi, RGB(1, 2, 3));
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(turned.Row(j)[0], 3);
    EXPECT_EQ(turned.Row(j)[1], 2);
    EXPECT_EQ(turned.Row(j)[2], 1);
    EXPECT_EQ(turned.Row(j)[3], 0xAA);  // the next pixel's first byte is its own
    EXPECT_EQ(turned.Row(j)[9], 0);     // row padding
  }
  Rotated turned32(PatternDib(3, 2, 32), kPi, RGB(1, 2, 3) | 0x7F000000);
  EXPECT_EQ(turned32.Get(0, 1), 0x00010203u);  // bytes 3, 2, 1, 0: the top byte ignored
}

TEST_F(RotateTest, MonochromeFillIsWhiteOnlyForExactWhite) {
  struct Fill {
    COLORREF colour;
    unsigned bit;
  };
  for (const Fill& fill : {Fill{0x00FFFFFF, 1}, Fill{0x01FFFFFF, 0}, Fill{0x00FFFFFE, 0}}) {
    SCOPED_TRACE(fill.colour);
    Dib source = PatternDib(5, 3, 1);
    for (std::size_t row = 0; row < 3; ++row) std::memset(source.Row(row), 0x55, 4);
    Rotated turned(source, kPi, fill.colour);
    ASSERT_EQ(turned.width(), 5);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(turned.Get(0, j), fill.bit);
      // Bits 5..31 of every row are padding and carry the fill too.
      const BYTE* row = turned.Row(j);
      EXPECT_EQ(row[0] & 0x07, fill.bit ? 0x07 : 0x00);
      for (int i = 1; i < 4; ++i) EXPECT_EQ(row[i], fill.bit ? 0xFF : 0x00) << i;
    }
  }
}

TEST_F(RotateTest, PalettedFillIsTheFirstMatchingEntry) {
  // 8 bits: the fill colour at entries 3 and 7 gives 3; absent, 0.
  Dib source = PatternDib(3, 2, 8);
  WriteField<DWORD>(source.bytes.data() + 40 + 4 * 3, 0xFF112233);  // reserved byte ignored
  WriteField<DWORD>(source.bytes.data() + 40 + 4 * 7, 0x00112233);
  {
    Rotated turned(source, kPi, RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(turned.Get(0, 0), 3u);
    EXPECT_EQ(turned.Row(1)[3], 3);  // padding too
  }
  {
    Rotated turned(source, kPi, RGB(0x11, 0x22, 0x34));
    EXPECT_EQ(turned.Get(0, 0), 0u);
  }
  // 4 bits: entry 2 gives both nibbles 2. An entry that no 4-bit index can name
  // (a table of 20, the colour only at 17) is no match.
  Dib four = PatternDib(3, 2, 4);
  WriteField<DWORD>(four.bytes.data() + 40 + 4 * 2, 0x00445566);
  {
    Rotated turned(four, kPi, RGB(0x44, 0x55, 0x66));
    EXPECT_EQ(turned.Get(0, 1), 2u);
    EXPECT_EQ(turned.Row(1)[2], 0x22);
  }
  Dib wide = test_dib::InfoDib(3, 2, 4, std::vector<DWORD>(20, 0x000001));
  wide.clrUsed = 20;
  wide.entries[17] = 0x00445566;
  wide.Build();
  {
    Rotated turned(wide, kPi, RGB(0x44, 0x55, 0x66));
    EXPECT_EQ(turned.Get(0, 1), 0u);
    EXPECT_EQ(turned.Row(1)[2], 0x00);
  }
}

TEST_F(RotateTest, DepthWithoutLayoutGivesTheBoxAllZero) {
  const Dib source = PatternDib(10, 6, 2);  // four entries, pixels non-zero
  Rotated turned(source, float(M_PI / 3), 0x00FFFFFF);
  ASSERT_NE(turned.handle(), nullptr);
  EXPECT_GT(turned.sizeImage(), 0u);
  const BYTE* bits = turned.Row(0);
  EXPECT_EQ(std::count(bits, bits + turned.sizeImage(), 0), std::ptrdiff_t(turned.sizeImage()));
}

// ---- what the header's size field says ----------------------------------------------

// The size field is not consulted: a source whose field says anything but 12
// (the core header, refused above) turns exactly as the same source saying 40,
// and the field is copied like every other header field.
TEST_F(RotateTest, EveryHeaderSizeButTheCoreHeadersIsReadWithTheFortyByteLayout) {
  const Dib source = PatternDib(13, 7, 8);
  Rotated reference(source, 0.9f, RGB(0, 0, 0x80));
  ASSERT_NE(reference.handle(), nullptr);
  for (const DWORD size : {0u, 20u, 52u, 56u, 64u, 66u, 108u, 124u, 0xFFFFFFFFu}) {
    SCOPED_TRACE("size field " + std::to_string(size));
    Dib saying = source;
    WriteField<DWORD>(saying.bytes.data(), size);
    Rotated turned(saying, 0.9f, RGB(0, 0, 0x80));
    ASSERT_NE(turned.handle(), nullptr);
    std::vector<BYTE> expected = reference.dib().bytes;
    WriteField<DWORD>(expected.data(), size);
    EXPECT_EQ(turned.dib().bytes, expected);
    EXPECT_EQ(GlobalSize(turned.handle()), GlobalSize(reference.handle()));
  }
}

// ---- headers that promise more than their block holds ---------------------------------

// The source's block is exactly as long as `bytes`; the header may claim a
// longer table or more rows. Each is refused before a byte past the block is read
// (the sanitizer builds would catch a read) and before anything is allocated.
TEST_F(RotateTest, HeaderThatClaimsMoreThanItsBlockHoldsIsRefused) {
  auto header = [](LONG width, LONG height, WORD bitCount, DWORD clrUsed, DWORD compression, std::size_t length) {
    std::vector<BYTE> bytes(length, 0x5A);
    std::fill(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min<std::size_t>(length, 40)), 0);
    if (length >= 40) {
      WriteField<DWORD>(bytes.data(), 40);
      WriteField<LONG>(bytes.data() + 4, width);
      WriteField<LONG>(bytes.data() + 8, height);
      WriteField<WORD>(bytes.data() + 12, 1);
      WriteField<WORD>(bytes.data() + 14, bitCount);
      WriteField<DWORD>(bytes.data() + 16, compression);
      WriteField<DWORD>(bytes.data() + 32, clrUsed);
    }
    return bytes;
  };
  const Dib exact = PatternDib(37, 20, 1);
  std::vector<BYTE> lastRowShort = exact.bytes;
  lastRowShort.pop_back();
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      // 65,538 entries (262,192 bytes) of table claimed by a 302-byte block.
      {"1 bit, biClrUsed 65538", header(8, 8, 1, 65538, BI_RGB, 302)},
      {"8 bits, 256 entries, room for 2", header(4, 1, 8, 0, BI_RGB, 40 + 8 + 4)},
      {"16 bits, bit-field masks past the end", header(4, 1, 16, 0, BI_BITFIELDS, 40 + 8)},
      {"24 bits, biClrUsed 4, table past the end", header(1, 1, 24, 4, BI_RGB, 40 + 12)},
      {"1 bit, 100 rows, room for 10", header(8, 100, 1, 0, BI_RGB, 48 + 10 * 4)},
      {"1 bit, last row one byte short", lastRowShort},
      {"32 bits, rows far past the end", header(1000, 1000, 32, 0, BI_RGB, 40 + 4000)},
      {"1 bit, stride x height beyond 64 bits", header(0x7FFFFFFF, 0x7FFFFFFF, 0xFFFF, 0, BI_RGB, 48 + 64)},
      {"header itself cut short", std::vector<BYTE>(39, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned long allocations = global_memory::AllocationCount();
    bool unchanged = false;
    EXPECT_EQ(RotateInBlock(c.bytes, 0.5f, 0x00FFFFFF, &unchanged), nullptr);
    EXPECT_EQ(global_memory::AllocationCount(), allocations + 1) << "the source's block alone";
    EXPECT_TRUE(unchanged);
  }
  // The bound is exact: the same picture with every byte of its last row turns.
  Rotated turned(exact, 0.5f, 0x00FFFFFF);
  EXPECT_NE(turned.handle(), nullptr);
}

// An address is measured by the block that holds it: one that lies in no block,
// or whose header would run past its block's end, is no source.
TEST_F(RotateTest, AddressOutsideEveryBlockOrTooNearItsEndIsRefused) {
  Dib source = PatternDib(8, 4, 1);
  EXPECT_EQ(RotatePackedDib(reinterpret_cast<LPSTR>(source.bytes.data()), 0.5f, 0), nullptr)
      << "a buffer of the caller's own";

  std::vector<BYTE> padded(30, 0);
  padded.insert(padded.end(), source.bytes.begin(), source.bytes.end());
  test_dib::Block block(padded);
  auto* first = static_cast<BYTE*>(GlobalLock(block.get()));
  HGLOBAL inside = RotatePackedDib(reinterpret_cast<LPSTR>(first + 30), 0.5f, 0);
  EXPECT_NE(inside, nullptr) << "a picture that ends where its block ends, 30 bytes in";
  GlobalFree(inside);
  EXPECT_EQ(RotatePackedDib(reinterpret_cast<LPSTR>(first + padded.size() - 20), 0.5f, 0), nullptr)
      << "20 bytes before the end: no room for the header";
  GlobalUnlock(block.get());
}

// ---- refusals ----------------------------------------------------------------------

Dib HeaderOnly(LONG width, LONG height, WORD bitCount, DWORD clrUsed) {
  Dib dib;
  dib.bitCount = bitCount;
  dib.clrUsed = clrUsed;
  dib.Build();
  WriteField<LONG>(dib.bytes.data() + 4, width);
  WriteField<LONG>(dib.bytes.data() + 8, height);
  dib.bytes.resize(64);
  return dib;
}

TEST_F(RotateTest, RefusalsAllocateNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Refusal {
    const char* name;
    Dib source;
    float angle;
  };
  auto with = [](Dib dib, auto change) {
    change(dib);
    return dib;
  };
  const Dib base = PatternDib(8, 4, 8);
  Dib core;
  core.headerSize = sizeof(BITMAPCOREHEADER);
  core.width = 8;
  core.height = 4;
  core.bitCount = 8;
  core.entries.assign(256, 0);
  core.Build();
  // Headers alone (the pixels they name are never read): a box too wide for 32
  // bits, a pixel area beyond 32 bits, and table and pixels together beyond them.
  // A negative width names no source pixel, so no row need lie in the block and
  // the turned box's sizes are what refuses the first two; the third's table
  // runs past its block.
  const Dib wide = HeaderOnly(std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), 1, 0);
  const Dib tall = HeaderOnly(-65536, 65536, 32, 0);
  const Dib full = HeaderOnly(32, 1, 8, 0x3FFFFFF0);  // 0xFFFFFFE8 bytes of header and table
  const Refusal refusals[] = {
      {"negative height", with(base, [](Dib& d) { WriteField<LONG>(d.bytes.data() + 8, -50); }), 0.5f},
      {"BI_RLE8", with(base, [](Dib& d) { WriteField<DWORD>(d.bytes.data() + 16, BI_RLE8); }), 0.5f},
      {"BI_RLE4", with(base, [](Dib& d) { WriteField<DWORD>(d.bytes.data() + 16, BI_RLE4); }), 0.5f},
      {"core header", core, 0.5f},
      {"NaN", base, nan},
      {"infinity", base, inf},
      {"minus infinity", base, -inf},
      {"box wider than 32 bits", wide, float(M_PI / 4)},
      {"pixels beyond 32 bits", tall, 0.0f},
      {"header and pixels beyond 32 bits", full, 0.0f},
  };
  const unsigned long allocations = global_memory::AllocationCount();
  for (const Refusal& refusal : refusals) {
    const unsigned long before = global_memory::AllocationCount();
    test_dib::Block block(refusal.source.bytes);
    auto* lpDib = static_cast<LPSTR>(GlobalLock(block.get()));
    EXPECT_EQ(RotatePackedDib(lpDib, refusal.angle, 0), nullptr) << refusal.name;
    GlobalUnlock(block.get());
    EXPECT_EQ(global_memory::AllocationCount(), before + 1) << refusal.name << ": the source's block alone";
  }
  EXPECT_EQ(RotatePackedDib(NULL, 0.5f, 0), nullptr);
  EXPECT_EQ(global_memory::AllocationCount(), allocations + std::size(refusals));
}

TEST_F(RotateTest, NoMemoryGivesNull) {
  Dib source = PatternDib(8, 4, 8);
  test_dib::Block block(source.bytes);
  auto* lpDib = static_cast<LPSTR>(GlobalLock(block.get()));
  global_memory::FailAllocation(1);
  EXPECT_EQ(RotatePackedDib(lpDib, 0.5f, 0), nullptr);
  global_memory::FailAllocation(0);
  GlobalUnlock(block.get());
}

}  // namespace
