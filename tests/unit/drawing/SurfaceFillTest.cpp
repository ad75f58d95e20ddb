// FillUnwrittenSurface: drawing first and filling the rest afterwards shows
// exactly what erasing everything first and then drawing shows, whatever the
// copies covered, overhung, skipped or refused.
#include <gtest/gtest.h>

#include <functional>

#include "framework/win32/Gdi.h"
#include "unit/drawing/TestDib.h"
#include "unit/drawing/TestSurface.h"

namespace {

using test_dib::Dib;
using test_dib::kGuard;
using test_dib::kNoClip;
using test_dib::TestSurface;

// Each case runs twice on surfaces that start as guard pixels: once filled and then drawn on, once
// drawn on and then filled, and the two must agree pixel by pixel. That comparison alone would
// miss a fault common to both orders, so separate tests check a fresh surface against its clip and
// a drawn picture against its expected colours. A last test passes contexts that must be refused.
// The pictures are built once and shared by the cases, which only read them.
constexpr std::uint32_t kBackground = 0xFFF0E0D0u;

// Works for palette depths up to 8 bits: the table gets all 2^bitCount entries, and each pixel is
// masked to bitCount bits, so no index falls outside it. At 1 bit that means two entries and
// indices 0 or 1.
Dib PatternDib(LONG width, LONG height, WORD bitCount) {
  std::vector<DWORD> entries;
  for (unsigned i = 0; i < (1u << bitCount); ++i) entries.push_back(test_dib::Pattern(i, 3) & 0xFFFFFF);
  Dib dib = test_dib::InfoDib(width, height, bitCount, entries);
  dib.Build();
  for (std::size_t row = 0; row < dib.Rows(); ++row) {
    for (LONG x = 0; x < width; ++x) dib.Set(x, row, test_dib::Pattern(x, LONG(row)) & ((1u << bitCount) - 1));
  }
  return dib;
}

const BITMAPINFO* Info(const Dib& dib) { return reinterpret_cast<const BITMAPINFO*>(dib.bytes.data()); }
const BYTE* Bits(const Dib& dib) { return dib.bytes.data() + dib.BitsOffset(); }

const Dib& Picture8() {
  static const Dib dib = PatternDib(10, 6, 8);
  return dib;
}
const Dib& Picture1() {
  static const Dib dib = PatternDib(13, 9, 1);
  return dib;
}
// Two entries in use, and a pixel beyond them: a copy that reaches it is refused.
const Dib& ShortTablePicture() {
  static const Dib dib = [] {
    Dib d = PatternDib(8, 4, 8);
    // Offset 32 is biClrUsed. It is patched after Build, so the bytes still hold 256 entries and
    // BitsOffset still finds the pixels; only the declared count shrinks to 2.
    WriteField<DWORD>(d.bytes.data() + 32, 2);
    for (std::size_t row = 0; row < 4; ++row) {
      for (int x = 0; x < 8; ++x) d.Set(x, row, (x + row) & 1);
    }
    // Index 200 is the one pixel past the two declared colours; the loop above gave the others 0
    // or 1.
    d.Set(5, 2, 200);
    return d;
  }();
  return dib;
}

int OneToOne(HDC hdc, const Dib& dib, int x, int y) {
  return SetDIBitsToDevice(hdc, x, y, DWORD(dib.width), DWORD(dib.height), 0, 0, 0, UINT(dib.height),
                           Bits(dib), Info(dib), DIB_RGB_COLORS);
}

struct FillCase {
  const char* name;
  RECT clip;
  std::function<void(HDC)> draw;
};

const FillCase kCases[] = {
    {"nothing drawn", kNoClip, [](HDC) {}},
    {"one picture inside", kNoClip, [](HDC dc) { OneToOne(dc, Picture8(), 2, 3); }},
    {"one picture over the surface's corner", kNoClip, [](HDC dc) { OneToOne(dc, Picture1(), -6, 9); }},
    {"one picture cut by the clip", {0, 1, 9, 12}, [](HDC dc) { OneToOne(dc, Picture8(), 4, -1); }},
    {"two overlapping pictures",
     kNoClip,
     [](HDC dc) {
       OneToOne(dc, Picture8(), 1, 1);
       OneToOne(dc, Picture1(), 6, 4);
     }},
    {"two pictures side by side and one below",
     {-1, 0, 20, 13},
     [](HDC dc) {
       OneToOne(dc, Picture8(), -2, 0);
       OneToOne(dc, Picture8(), 8, 0);
       OneToOne(dc, Picture1(), 3, 7);
     }},
    {"a band of the scan lines",
     kNoClip,
     [](HDC dc) {
       const Dib& dib = Picture1();
       // Hands over stored rows 2 to 5 only, so the bits pointer skips two rows. Rows count from
       // the bottom of the 9-row picture, so they land on device rows 5 to 8 and the rest of the
       // rectangle stays unwritten.
       SetDIBitsToDevice(dc, 3, 2, DWORD(dib.width), DWORD(dib.height), 0, 0, 2, 4,
                         Bits(dib) + 2 * dib.RowBytes(), Info(dib), DIB_RGB_COLORS);
     }},
    {"a stretch reaching past the picture",
     kNoClip,
     [](HDC dc) {
       const Dib& dib = Picture8();
       SetStretchBltMode(dc, COLORONCOLOR);
       // The 13 x 9 source rectangle starts at (-3, -2) on a 10 x 6 picture, so three of its
       // columns and three of its rows have no pixels. At double size, that leaves a six-pixel
       // strip on the left without a source.
       StretchDIBits(dc, -1, 0, 26, 18, -3, -2, 13, 9, Bits(dib), Info(dib), DIB_RGB_COLORS, SRCCOPY);
     }},
    {"a stretch dropping columns",
     kNoClip,
     [](HDC dc) {
       const Dib& dib = Picture1();
       SetStretchBltMode(dc, COLORONCOLOR);
       StretchDIBits(dc, 2, 1, 6, 5, 0, 0, 13, 9, Bits(dib), Info(dib), DIB_RGB_COLORS, SRCCOPY);
     }},
    {"a refused copy",
     kNoClip,
     [](HDC dc) { EXPECT_EQ(OneToOne(dc, ShortTablePicture(), 1, 1), 0); }},
};

class FillUnwritten : public testing::TestWithParam<FillCase> {};

TEST_P(FillUnwritten, DrawingThenFillingShowsWhatErasingFirstShows) {
  const FillCase& c = GetParam();
  const POINT origin{-3, -2};
  // The surface covers x from -3 to 17 and y from -2 to 12, so negative device coordinates can be
  // inside it.
  TestSurface erasedFirst(21, 15, origin, c.clip);
  ASSERT_TRUE(FillUnwrittenSurface(erasedFirst.dc(), kBackground));
  c.draw(erasedFirst.dc());

  TestSurface filledAfter(21, 15, origin, c.clip);
  c.draw(filledAfter.dc());
  ASSERT_TRUE(FillUnwrittenSurface(filledAfter.dc(), kBackground));

  // Walks the whole surface, not just the clip: pixels outside the clip must match too.
  for (int y = origin.y; y < origin.y + 15; ++y) {
    for (int x = origin.x; x < origin.x + 21; ++x) {
      ASSERT_EQ(filledAfter.At(x, y), erasedFirst.At(x, y)) << "device pixel (" << x << ", " << y << ")";
    }
  }
  EXPECT_TRUE(filledAfter.OutsideUntouched());
}

INSTANTIATE_TEST_SUITE_P(Cases, FillUnwritten, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FillCase>& info) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores, so "a
                           // refused copy" becomes "a_refused_copy". Case names must stay distinct
                           // after this.
                           for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
                           return name;
                         });

TEST(FillUnwritten, AFreshSurfaceIsFilledExactlyWithinSurfaceAndClip) {
  // The clip cuts the surface on the left, top and bottom but reaches past its right edge, leaving
  // x -1 to 8 and y 0 to 4 to fill.
  const RECT clip{-1, 0, 30, 5};
  TestSurface surface(12, 9, {-3, -2}, clip);
  ASSERT_TRUE(FillUnwrittenSurface(surface.dc(), kBackground));
  for (int y = -2; y < 7; ++y) {
    for (int x = -3; x < 9; ++x) {
      const bool inClip = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      ASSERT_EQ(surface.At(x, y), inClip ? kBackground : kGuard) << x << ", " << y;
    }
  }
  EXPECT_TRUE(surface.OutsideUntouched());
}

TEST(FillUnwritten, KeepsEveryPixelACopyWrote) {
  TestSurface surface(16, 10);
  const Dib& dib = Picture8();
  ASSERT_EQ(OneToOne(surface.dc(), dib, 3, 2), int(dib.height));
  ASSERT_TRUE(FillUnwrittenSurface(surface.dc(), kBackground));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool drawn = x >= 3 && x < 3 + dib.width && y >= 2 && y < 2 + dib.height;
      // Stored rows run bottom-up: device row 2 shows stored row 5, and device row 7 stored row 0.
      const std::uint32_t expected =
          drawn ? test_dib::ExpectedColour(dib, x - 3, std::size_t(dib.height - 1 - (y - 2))) : kBackground;
      ASSERT_EQ(surface.At(x, y), expected) << x << ", " << y;
    }
  }
}

TEST(FillUnwritten, RefusesBadDeviceContexts) {
  EXPECT_FALSE(FillUnwrittenSurface(NULL, kBackground));
  std::vector<std::uint32_t> pixels(4, kGuard);
  HDC dc = CreateSurfaceDC(pixels.data(), 2, 2, 8, {0, 0}, kNoClip);
  // The handle is deleted first, so the fill gets a stale one while the pixel buffer is still
  // alive to show any write.
  ASSERT_TRUE(DeleteSurfaceDC(dc));
  EXPECT_FALSE(FillUnwrittenSurface(dc, kBackground));
  EXPECT_EQ(pixels, std::vector<std::uint32_t>(4, kGuard));
}

}  // namespace
