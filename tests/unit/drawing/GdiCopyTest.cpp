// The two bitmap copies of the GDI stand-in, observed on the surface: every pixel of
// a copy is compared with a plain per-pixel model of what should land where.
#include <gtest/gtest.h>

#include <string>

#include "framework/win32/Gdi.h"
#include "unit/drawing/TestDib.h"
#include "unit/drawing/TestSurface.h"

namespace {

using test_dib::Dib;
using test_dib::ExpectedColour;
using test_dib::kGuard;
using test_dib::kNoClip;
using test_dib::TestSurface;

// A picture of the given depth with a full colour table of distinct colours and
// pattern pixels; row padding is set to ones, which must never show.
Dib PatternDib(LONG width, LONG height, WORD bitCount) {
  std::vector<DWORD> entries;
  if (bitCount <= 8) {
    for (unsigned i = 0; i < (1u << bitCount); ++i) entries.push_back(test_dib::Pattern(i, 7) & 0xFFFFFF);
  }
  Dib dib = test_dib::InfoDib(width, height, bitCount, entries);
  dib.Build();
  for (std::size_t row = 0; row < dib.Rows(); ++row) {
    std::memset(dib.Row(row), 0xFF, dib.RowBytes());
    for (LONG x = 0; x < width; ++x) dib.Set(x, row, test_dib::Pattern(x, LONG(row)));
  }
  return dib;
}

const BITMAPINFO* Info(const Dib& dib) { return reinterpret_cast<const BITMAPINFO*>(dib.bytes.data()); }
const BYTE* Bits(const Dib& dib) { return dib.bytes.data() + dib.BitsOffset(); }

struct OneToOneCase {
  const char* name;
  WORD bitCount;
  LONG width, height;              // picture
  int surfaceWidth, surfaceHeight;
  POINT origin;
  RECT clip;
  int xDest, yDest;
  DWORD w, h;
  int xSrc, ySrc;
  UINT startScan, cLines;
  int expectedLines;
};

void PrintTo(const OneToOneCase& c, std::ostream* os) { *os << c.name; }

// The model: device pixel (X, Y) shows bitmap pixel (xSrc + X - xDest, row
// ySrc + h - 1 - (Y - yDest)) when that lies in the rectangle, the bitmap, the band
// of scan lines and the clip; otherwise it keeps the guard.
void ExpectOneToOne(const OneToOneCase& c, const Dib& dib, const TestSurface& surface) {
  for (int Y = surface.origin().y; Y < surface.origin().y + surface.height(); ++Y) {
    for (int X = surface.origin().x; X < surface.origin().x + surface.width(); ++X) {
      const std::int64_t dx = X - c.xDest;
      const std::int64_t dy = Y - c.yDest;
      const std::int64_t column = c.xSrc + dx;
      const std::int64_t row = std::int64_t(c.ySrc) + c.h - 1 - dy;
      const bool drawn = X >= c.clip.left && X < c.clip.right && Y >= c.clip.top &&
                         Y < c.clip.bottom && dx >= 0 && dx < c.w && dy >= 0 && dy < c.h &&
                         column >= 0 && column < dib.width && row >= 0 && row < dib.height &&
                         row >= c.startScan && row < std::int64_t(c.startScan) + c.cLines;
      const std::uint32_t expected = drawn ? ExpectedColour(dib, column, std::size_t(row)) : kGuard;
      ASSERT_EQ(surface.At(X, Y), expected) << "device pixel (" << X << ", " << Y << ")";
    }
  }
  EXPECT_TRUE(surface.OutsideUntouched());
}

class OneToOneCopy : public testing::TestWithParam<OneToOneCase> {};

TEST_P(OneToOneCopy, LandsExactlyWhereTheModelSays) {
  const OneToOneCase& c = GetParam();
  const Dib dib = PatternDib(c.width, c.height, c.bitCount);
  TestSurface surface(c.surfaceWidth, c.surfaceHeight, c.origin, c.clip);
  // Only the band of scan lines is handed over, in a buffer of exactly its size:
  // a read outside it is caught by the sanitizer build.
  const std::size_t bandRows = std::min<std::size_t>(c.cLines, dib.Rows() - std::min<std::size_t>(c.startScan, dib.Rows()));
  std::vector<BYTE> band(Bits(dib) + c.startScan * dib.RowBytes(),
                         Bits(dib) + (c.startScan + bandRows) * dib.RowBytes());
  const int lines = SetDIBitsToDevice(surface.dc(), c.xDest, c.yDest, c.w, c.h, c.xSrc, c.ySrc,
                                      c.startScan, c.cLines, band.data(), Info(dib), DIB_RGB_COLORS);
  EXPECT_EQ(lines, c.expectedLines);
  ExpectOneToOne(c, dib, surface);
}

constexpr POINT kO = {0, 0};
// clang-format off
const OneToOneCase kOneToOneCases[] = {
  // The view's paint: the whole picture at (0, 0); odd widths leave padding bits.
  {"Bits1Whole",  1, 37, 9,  40, 12, kO, kNoClip, 0, 0, 37, 9, 0, 0, 0, 9, 9},
  {"Bits4Whole",  4, 37, 9,  40, 12, kO, kNoClip, 0, 0, 37, 9, 0, 0, 0, 9, 9},
  {"Bits8Whole",  8, 37, 9,  40, 12, kO, kNoClip, 0, 0, 37, 9, 0, 0, 0, 9, 9},
  {"Bits16Whole", 16, 37, 9, 40, 12, kO, kNoClip, 0, 0, 37, 9, 0, 0, 0, 9, 9},
  {"Bits24Whole", 24, 37, 9, 40, 12, kO, kNoClip, 0, 0, 37, 9, 0, 0, 0, 9, 9},
  {"Bits32Whole", 32, 37, 9, 40, 12, kO, kNoClip, 0, 0, 37, 9, 0, 0, 0, 9, 9},
  // A part of the picture from columns that start inside a byte.
  {"Bits1Part", 1, 70, 20, 60, 30, kO, kNoClip, 4, 3, 45, 11, 3, 5, 0, 20, 11},
  {"Bits4Part", 4, 70, 20, 60, 30, kO, kNoClip, 4, 3, 45, 11, 3, 5, 0, 20, 11},
  {"Bits8Part", 8, 70, 20, 60, 30, kO, kNoClip, 4, 3, 45, 11, 3, 5, 0, 20, 11},
  // The clip rectangle keeps writes inside it.
  {"Bits1Clipped", 1, 64, 40, 64, 40, kO, {5, 7, 29, 31}, 0, 0, 64, 40, 0, 0, 0, 40, 40},
  {"Bits8Clipped", 8, 64, 40, 64, 40, kO, {5, 7, 29, 31}, 0, 0, 64, 40, 0, 0, 0, 40, 40},
  // A surface for a strip of the window: the picture lies partly outside it.
  {"Bits1SurfaceStrip", 1, 80, 60, 30, 20, {50, 45}, kNoClip, 0, 0, 80, 60, 0, 0, 0, 60, 60},
  {"Bits8SurfaceStrip", 8, 80, 60, 30, 20, {50, 45}, kNoClip, 0, 0, 80, 60, 0, 0, 0, 60, 60},
  {"Bits8AboveAndLeft", 8, 30, 30, 20, 20, kO, kNoClip, -13, -9, 30, 30, 0, 0, 0, 30, 30},
  // A rectangle larger than the picture: only the picture's pixels exist.
  {"Bits1BeyondPicture", 1, 20, 10, 40, 30, kO, kNoClip, 2, 2, 30, 25, -3, -4, 0, 10, 10},
  // Only the band of scan lines handed over is drawn.
  {"Bits8Band", 8, 16, 20, 20, 24, kO, kNoClip, 0, 0, 16, 20, 0, 0, 6, 5, 5},
  {"Bits1BandPastTop", 1, 16, 20, 20, 24, kO, kNoClip, 0, 0, 16, 20, 0, 0, 15, 30, 5},
  // Entirely outside the surface: nothing written, the scan lines still counted.
  {"OutsideSurface", 8, 10, 10, 20, 20, kO, kNoClip, 25, 0, 10, 10, 0, 0, 0, 10, 10},
  {"EmptyClip", 8, 10, 10, 20, 20, kO, {5, 5, 5, 5}, 0, 0, 10, 10, 0, 0, 0, 10, 10},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, OneToOneCopy, testing::ValuesIn(kOneToOneCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Copies of several megabytes go to memory past the caches, sixteen bytes at a
// time where the surface row allows it. The surface's rows here are 1037
// pixels apart, so the first pixel of successive rows takes each of the four
// alignments; the picture starts at a whole byte or inside one.
TEST(OneToOneCopy, LargeCopiesLandExactlyWhereTheModelSays) {
  constexpr LONG kWidth = 1030, kHeight = 1100;
  std::vector<DWORD> greys;
  for (DWORD i = 0; i < 256; ++i) greys.push_back(i * 0x010101);
  for (const WORD bitCount : {WORD(1), WORD(8)}) {
    Dib dib = bitCount == 1 ? PatternDib(kWidth, kHeight, 1) : test_dib::InfoDib(kWidth, kHeight, 8, greys);
    if (bitCount == 8) {
      dib.Build();
      for (std::size_t row = 0; row < dib.Rows(); ++row) {
        for (LONG x = 0; x < kWidth; ++x) dib.Set(x, row, test_dib::Pattern(x, LONG(row)) & 0xFF);
      }
    }
    for (const int xSrc : {0, 5}) {
      for (const bool stretched : {false, true}) {
        SCOPED_TRACE(testing::Message() << bitCount << " bits from column " << xSrc
                                        << (stretched ? " through the stretched copy" : ""));
        const DWORD w = DWORD(kWidth - xSrc);
        const OneToOneCase c{"large", bitCount, kWidth, kHeight, kWidth, kHeight, kO, kNoClip,
                             1,       0,        w,      kHeight, xSrc,   0,       0, kHeight, kHeight};
        TestSurface surface(c.surfaceWidth, c.surfaceHeight);
        const int lines =
            stretched ? StretchDIBits(surface.dc(), c.xDest, c.yDest, int(w), kHeight, xSrc, 0, int(w), kHeight,
                                      Bits(dib), Info(dib), DIB_RGB_COLORS, SRCCOPY)
                      : SetDIBitsToDevice(surface.dc(), c.xDest, c.yDest, w, kHeight, xSrc, 0, 0, kHeight,
                                          Bits(dib), Info(dib), DIB_RGB_COLORS);
        EXPECT_EQ(lines, kHeight);
        ExpectOneToOne(c, dib, surface);
      }
    }
  }
}

TEST(OneToOneCopy, ReadsCoreHeaderTables) {
  Dib dib;
  dib.headerSize = sizeof(BITMAPCOREHEADER);
  dib.width = 9;
  dib.height = 2;
  dib.bitCount = 1;
  dib.entries = {0x112233, 0xA0B0C0};
  dib.Build();
  dib.Set(0, 0, 1);
  dib.Set(8, 1, 1);
  TestSurface surface(9, 2);
  EXPECT_EQ(SetDIBitsToDevice(surface.dc(), 0, 0, 9, 2, 0, 0, 0, 2, Bits(dib), Info(dib),
                              DIB_RGB_COLORS),
            2);
  EXPECT_EQ(surface.At(0, 1), 0xFFA0B0C0u);  // bottom stored row is the lower device row
  EXPECT_EQ(surface.At(8, 0), 0xFFA0B0C0u);
  EXPECT_EQ(surface.At(1, 0), 0xFF112233u);
}

TEST(OneToOneCopy, GreyRampAndATableOneEntryAwayFromIt) {
  // The grey ramp is computed rather than looked up; a table that differs from it
  // in one entry must still be looked up.
  for (const bool altered : {false, true}) {
    SCOPED_TRACE(altered ? "entry 200 altered" : "grey ramp");
    std::vector<DWORD> greys;
    for (DWORD i = 0; i < 256; ++i) greys.push_back(i * 0x010101);
    if (altered) greys[200] = 0x00FF0000;
    Dib dib = test_dib::InfoDib(40, 2, 8, greys);
    dib.Build();
    for (std::size_t row = 0; row < 2; ++row) {
      for (int x = 0; x < 40; ++x) dib.Set(x, row, std::uint32_t(190 + x / 2));
    }
    TestSurface surface(40, 2);
    ASSERT_EQ(SetDIBitsToDevice(surface.dc(), 0, 0, 40, 2, 0, 0, 0, 2, Bits(dib), Info(dib),
                                DIB_RGB_COLORS),
              2);
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(surface.At(x, 0), 0xFF000000u | greys[std::size_t(190 + x / 2)]) << x;
    }
  }
}

TEST(OneToOneCopy, RefusesWhatItCannotDraw) {
  struct Refusal {
    const char* name;
    void (*change)(Dib&);
    UINT colorUse;
  };
  const Refusal refusals[] = {
      {"header size 108", [](Dib& d) { WriteField<DWORD>(d.bytes.data(), 108); }, DIB_RGB_COLORS},
      {"2 bits per pixel", [](Dib& d) { WriteField<WORD>(d.bytes.data() + 14, 2); }, DIB_RGB_COLORS},
      {"BI_RLE8", [](Dib& d) { WriteField<DWORD>(d.bytes.data() + 16, BI_RLE8); }, DIB_RGB_COLORS},
      {"BI_BITFIELDS", [](Dib& d) { WriteField<DWORD>(d.bytes.data() + 16, BI_BITFIELDS); }, DIB_RGB_COLORS},
      {"negative height", [](Dib& d) { WriteField<LONG>(d.bytes.data() + 8, -4); }, DIB_RGB_COLORS},
      {"negative width", [](Dib& d) { WriteField<LONG>(d.bytes.data() + 4, -8); }, DIB_RGB_COLORS},
      {"DIB_PAL_COLORS", [](Dib&) {}, DIB_PAL_COLORS},
      // Two table entries, and pixel (5, 1) holds index 9.
      {"index beyond the table",
       [](Dib& d) {
         WriteField<DWORD>(d.bytes.data() + 32, 2);
         d.Set(5, 1, 9);
       },
       DIB_RGB_COLORS},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    Dib dib = PatternDib(8, 4, 8);
    for (std::size_t row = 0; row < 4; ++row) std::memset(dib.Row(row), 1, dib.RowBytes());
    refusal.change(dib);
    TestSurface surface(10, 6);
    EXPECT_EQ(SetDIBitsToDevice(surface.dc(), 0, 0, 8, 4, 0, 0, 0, 4, Bits(dib), Info(dib),
                                refusal.colorUse),
              0);
    EXPECT_EQ(StretchDIBits(surface.dc(), 0, 0, 8, 4, 0, 0, 8, 4, Bits(dib), Info(dib),
                            refusal.colorUse, SRCCOPY),
              0);
    EXPECT_TRUE(surface.AllGuard());
  }
}

TEST(OneToOneCopy, ShortTableIsFineWhileNoPixelGoesBeyondIt) {
  Dib dib = PatternDib(8, 4, 8);
  WriteField<DWORD>(dib.bytes.data() + 32, 2);  // two entries in use
  for (std::size_t row = 0; row < 4; ++row) {
    for (int x = 0; x < 8; ++x) dib.Set(x, row, (x + row) & 1);
  }
  dib.Set(7, 3, 200);  // beyond the table, but outside the copied rectangle
  TestSurface surface(8, 4);
  EXPECT_EQ(SetDIBitsToDevice(surface.dc(), 0, 0, 7, 4, 0, 0, 0, 4, Bits(dib), Info(dib),
                              DIB_RGB_COLORS),
            4);
  EXPECT_EQ(surface.At(0, 3), 0xFF000000u | dib.entries[0]);
  EXPECT_EQ(surface.At(1, 3), 0xFF000000u | dib.entries[1]);
  EXPECT_EQ(surface.At(7, 0), kGuard);
}

TEST(OneToOneCopy, RefusesBadDevicesAndPointers) {
  const Dib dib = PatternDib(8, 4, 1);
  TestSurface surface(8, 4);
  EXPECT_EQ(SetDIBitsToDevice(NULL, 0, 0, 8, 4, 0, 0, 0, 4, Bits(dib), Info(dib), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBitsToDevice(surface.dc(), 0, 0, 8, 4, 0, 0, 0, 4, nullptr, Info(dib), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBitsToDevice(surface.dc(), 0, 0, 8, 4, 0, 0, 0, 4, Bits(dib), nullptr, DIB_RGB_COLORS), 0);
  HDC stale = CreateSurfaceDC(nullptr, 0, 0, 0, {0, 0}, kNoClip);
  ASSERT_NE(stale, nullptr);
  EXPECT_TRUE(DeleteSurfaceDC(stale));
  EXPECT_FALSE(DeleteSurfaceDC(stale));
  EXPECT_EQ(SetDIBitsToDevice(stale, 0, 0, 8, 4, 0, 0, 0, 4, Bits(dib), Info(dib), DIB_RGB_COLORS), 0);
  EXPECT_TRUE(surface.AllGuard());
}

TEST(SurfaceDC, RefusesBadDescriptions) {
  std::uint32_t pixels[16] = {};
  EXPECT_EQ(CreateSurfaceDC(pixels, -1, 4, 16, {0, 0}, kNoClip), nullptr);
  EXPECT_EQ(CreateSurfaceDC(pixels, 4, -1, 16, {0, 0}, kNoClip), nullptr);
  EXPECT_EQ(CreateSurfaceDC(pixels, 4, 4, 12, {0, 0}, kNoClip), nullptr);  // short stride
  EXPECT_EQ(CreateSurfaceDC(pixels, 4, 4, 18, {0, 0}, kNoClip), nullptr);  // not whole pixels
  EXPECT_EQ(CreateSurfaceDC(nullptr, 4, 4, 16, {0, 0}, kNoClip), nullptr);
  EXPECT_EQ(CreateSurfaceDC(pixels, 4, 4, 16, {INT_MAX - 2, 0}, kNoClip), nullptr);
  const std::size_t live = gdi_testing::LiveDeviceContextCount();
  HDC dc = CreateSurfaceDC(pixels, 4, 4, 16, {-3, 5}, kNoClip);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(gdi_testing::LiveDeviceContextCount(), live + 1);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_TRUE(DeleteSurfaceDC(dc));
  EXPECT_EQ(gdi_testing::LiveDeviceContextCount(), live);
}

// ---- StretchDIBits --------------------------------------------------------------

// An 8-bit picture whose pixel (x, stored row r) holds index x + 16 r.
Dib Ramp(LONG width, LONG height) {
  Dib dib = PatternDib(width, height, 8);
  for (std::size_t row = 0; row < dib.Rows(); ++row) {
    for (LONG x = 0; x < width; ++x) dib.Set(x, row, std::uint32_t(x + 16 * row));
  }
  return dib;
}
std::uint32_t RampColour(const Dib& dib, std::int64_t x, std::int64_t rowFromTop) {
  return 0xFF000000u | dib.entries[std::size_t(x + 16 * (dib.height - 1 - rowFromTop))];
}

TEST(StretchCopy, EnlargementRepeatsAndReductionDropsRowsAndColumns) {
  const Dib dib = Ramp(8, 6);
  {
    TestSurface surface(20, 14);
    SetStretchBltMode(surface.dc(), COLORONCOLOR);
    EXPECT_EQ(StretchDIBits(surface.dc(), 1, 1, 16, 12, 0, 0, 8, 6, Bits(dib), Info(dib),
                            DIB_RGB_COLORS, SRCCOPY),
              6);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 16; ++x) ASSERT_EQ(surface.At(1 + x, 1 + y), RampColour(dib, x / 2, y / 2));
    }
    EXPECT_EQ(surface.At(0, 0), kGuard);
    EXPECT_EQ(surface.At(17, 13), kGuard);
  }
  {
    TestSurface surface(4, 3);
    SetStretchBltMode(surface.dc(), COLORONCOLOR);
    EXPECT_EQ(StretchDIBits(surface.dc(), 0, 0, 4, 3, 0, 0, 8, 6, Bits(dib), Info(dib),
                            DIB_RGB_COLORS, SRCCOPY),
              6);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) ASSERT_EQ(surface.At(x, y), RampColour(dib, 2 * x, 2 * y));
    }
    EXPECT_TRUE(surface.OutsideUntouched());
  }
}

TEST(StretchCopy, SourceRectangleCountsFromTheTop) {
  const Dib dib = Ramp(8, 6);
  TestSurface surface(4, 2);
  // Rows 1 and 2 from the top, columns 3..6, at the same size.
  EXPECT_EQ(StretchDIBits(surface.dc(), 0, 0, 4, 2, 3, 1, 4, 2, Bits(dib), Info(dib),
                          DIB_RGB_COLORS, SRCCOPY),
            2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(surface.At(x, y), RampColour(dib, 3 + x, 1 + y));
  }
}

TEST(StretchCopy, SourcePixelsOutsideThePictureLeaveTheSurface) {
  const Dib dib = Ramp(4, 4);
  TestSurface surface(12, 12, {0, 0}, {1, 0, 12, 11});
  SetStretchBltMode(surface.dc(), COLORONCOLOR);
  // Source (-2, -2, 8, 8) doubled onto (0, 0, 16, 16): the picture covers device
  // 4..11 both ways; the clip takes column 0 and row 11.
  EXPECT_EQ(StretchDIBits(surface.dc(), 0, 0, 16, 16, -2, -2, 8, 8, Bits(dib), Info(dib),
                          DIB_RGB_COLORS, SRCCOPY),
            4);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool drawn = x >= 4 && y >= 4 && y < 11;
      ASSERT_EQ(surface.At(x, y), drawn ? RampColour(dib, x / 2 - 2, y / 2 - 2) : kGuard)
          << x << ", " << y;
    }
  }
  EXPECT_TRUE(surface.OutsideUntouched());
}

TEST(StretchCopy, RefusesScalingOutsideColorOnColorAndOtherOperations) {
  const Dib dib = Ramp(8, 6);
  TestSurface surface(16, 12);
  // A new device context starts in BLACKONWHITE: scaling is refused, a same-size
  // copy is not.
  EXPECT_EQ(StretchDIBits(surface.dc(), 0, 0, 16, 12, 0, 0, 8, 6, Bits(dib), Info(dib),
                          DIB_RGB_COLORS, SRCCOPY),
            0);
  EXPECT_TRUE(surface.AllGuard());
  EXPECT_EQ(SetStretchBltMode(surface.dc(), COLORONCOLOR), BLACKONWHITE);
  EXPECT_EQ(StretchDIBits(surface.dc(), 0, 0, 16, 12, 0, 0, 8, 6, Bits(dib), Info(dib),
                          DIB_RGB_COLORS, 0x00EE0086 /* SRCPAINT */),
            0);
  EXPECT_EQ(StretchDIBits(surface.dc(), 0, 0, -16, 12, 0, 0, 8, 6, Bits(dib), Info(dib),
                          DIB_RGB_COLORS, SRCCOPY),
            0);
  EXPECT_TRUE(surface.AllGuard());
  EXPECT_EQ(SetStretchBltMode(surface.dc(), 9), 0);
  EXPECT_EQ(GetStretchBltMode(surface.dc()), COLORONCOLOR);
}

}  // namespace
