// DrawPackedDib: the calls that reach the device, with their exact arguments, and
// the pixels that land on the surface.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/core/Palette.h"
#include "framework/win32/Gdi.h"
#include "framework/win32/GlobalMemory.h"
#include "toolkit/PackedDib.h"
#include "unit/drawing/TestDib.h"
#include "unit/drawing/TestSurface.h"

namespace {

using gdi_testing::Call;
using gdi_testing::RecordedCall;
using test_dib::Block;
using test_dib::Dib;
using test_dib::kGuard;
using test_dib::TestSurface;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Collects the device calls a test causes, in order, and checks afterwards that the number of live
// global blocks is back where it began. A Block is a local of the test body, so it is already gone
// when TearDown counts.
class DrawPackedDibTest : public testing::Test {
 protected:
  void SetUp() override {
    liveBlocks_ = global_memory::LiveBlockCount();
    gdi_testing::SetCallRecorder([this](const RecordedCall& call) { calls_.push_back(call); });
  }
  void TearDown() override {
    // The recorder holds a pointer to this fixture, so it has to be removed before the fixture is
    // destroyed; a later call would otherwise write into a dead calls_.
    gdi_testing::SetCallRecorder({});
    EXPECT_EQ(global_memory::LiveBlockCount(), liveBlocks_);
  }
  // Strips the arguments, so a test can match the order of calls in one assertion and then look at
  // single arguments by index.
  std::vector<Call> CallKinds() const {
    std::vector<Call> kinds;
    for (const RecordedCall& call : calls_) kinds.push_back(call.call);
    return kinds;
  }

  std::vector<RecordedCall> calls_;
  std::size_t liveBlocks_ = 0;
};

// A 1-bit info-header picture of the given size (black and white table).
Dib MonoDib(LONG width, LONG height) {
  // One row of 8 pixels is one byte padded to 4, so an 8 x 50 picture has 200 bytes of pixels
  // after the header and the two-entry table.
  Dib dib = test_dib::InfoDib(width, height, 1, {0x000000, 0xFFFFFF});
  dib.Build();
  return dib;
}

// expectedValues is laid out for expectedCall: nine values for SetDIBitsToDevice, ten for
// StretchDIBits, whose list also has the source size and the operation.
struct PathCase {
  const char* name;
  LONG pictureHeight;
  RECT dest;
  RECT source;
  Call expectedCall;
  std::vector<std::int64_t> expectedValues;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class DrawPath : public DrawPackedDibTest, public testing::WithParamInterface<PathCase> {};

// The sizes of the two rectangles decide the call: 50 x 30 onto 50 x 30 is copied one to one,
// while 100 x 49 onto 100 x 50 already goes through StretchDIBits. The one-to-one call takes its
// source y from the bottom, so a source bottom of 50 in a picture of 100 rows gives 100 - 50 = 50.
TEST_P(DrawPath, PassesTheArgumentsOfItsPath) {
  const PathCase& c = GetParam();
  // The picture is 8 pixels wide in each case, even where the rectangles are 100 or 200 wide: this
  // test compares arguments, not pixels.
  Block block(MonoDib(8, c.pictureHeight).bytes);
  TestSurface surface(8, 8);
  RECT dest = c.dest;
  RECT source = c.source;
  DrawPackedDib(surface.dc(), &dest, block.get(), &source, nullptr);

  // No palette object: the mode is set, then the one drawing call.
  ASSERT_THAT(CallKinds(), ElementsAre(Call::SetStretchBltMode, c.expectedCall));
  // The assertion above ends the test unless there are exactly two calls, so indexes 0 and 1 exist
  // from here on.
  EXPECT_EQ(calls_[0].hdc, surface.dc());
  EXPECT_THAT(calls_[0].values, ElementsAre(COLORONCOLOR));
  const RecordedCall& draw = calls_[1];
  EXPECT_EQ(draw.hdc, surface.dc());
  EXPECT_THAT(draw.values, ElementsAreArray(c.expectedValues));
  // The block's own address is the description, the pixels follow its 8-byte table.
  const auto* address = static_cast<const BYTE*>(GlobalLock(block.get()));
  // From here the address is only compared, not read through, so the lock can be given back at
  // once.
  GlobalUnlock(block.get());
  EXPECT_EQ(static_cast<const void*>(draw.info), address);
  // 40 bytes of info header plus two 4-byte table entries put the first pixel byte at offset 48.
  EXPECT_EQ(draw.bits, address + 48);
  EXPECT_EQ(GetStretchBltMode(surface.dc()), COLORONCOLOR);  // left set
}

constexpr std::int64_t kRgb = DIB_RGB_COLORS;
// clang-format off
const PathCase kPathCases[] = {
  // SetDIBitsToDevice: dest x, y, w, h; source x, H - bottom; first line; lines; use.
  {"WholePicture", 50, {0, 0, 100, 50}, {0, 0, 100, 50}, Call::SetDIBitsToDevice,
   {0, 0, 100, 50, 0, 0, 0, 50, kRgb}},
  {"SameSizeElsewhere", 100, {10, 10, 60, 40}, {5, 20, 55, 50}, Call::SetDIBitsToDevice,
   {10, 10, 50, 30, 5, 50, 0, 100, kRgb}},
  // The source y uses the full height; the scan-line count its low 16 bits.
  {"HeightAbove16Bits", 65536 + 10, {0, 0, 8, 100}, {0, 0, 8, 100}, Call::SetDIBitsToDevice,
   {0, 0, 8, 100, 0, 65536 + 10 - 100, 0, 65536 + 10, kRgb}},
  // StretchDIBits: dest x, y, w, h; source x, top (unchanged), w, h; use; operation.
  {"Doubled", 50, {0, 0, 200, 100}, {0, 0, 100, 50}, Call::StretchDIBits,
   {0, 0, 200, 100, 0, 0, 100, 50, kRgb, SRCCOPY}},
  {"HeightsDifferByOne", 50, {0, 0, 100, 50}, {0, 0, 100, 49}, Call::StretchDIBits,
   {0, 0, 100, 50, 0, 0, 100, 49, kRgb, SRCCOPY}},
  {"ScaledSourceTopUnchanged", 50, {3, 4, 13, 14}, {2, 20, 7, 25}, Call::StretchDIBits,
   {3, 4, 10, 10, 2, 20, 5, 5, kRgb, SRCCOPY}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, DrawPath, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawPackedDibTest, ReturnsTheDrawingCallsResult) {
  Block block(MonoDib(8, 50).bytes);
  TestSurface surface(8, 8);
  RECT whole = {0, 0, 8, 50};
  // The surface has only 8 rows, yet the result is 50: it counts the scan lines handed over, not
  // the rows that became visible.
  EXPECT_EQ(DrawPackedDib(surface.dc(), &whole, block.get(), &whole, nullptr), 50);
  EXPECT_EQ(calls_.back().result, 50);
}

TEST_F(DrawPackedDibTest, NullHandleOrRectanglesTouchNothing) {
  TestSurface surface(8, 8);
  RECT rect = {0, 0, 8, 8};
  Block block(MonoDib(8, 8).bytes);
  CPalette palette;
  // Each of the three calls has exactly one null among the handle and the rectangles, so each
  // check is exercised on its own.
  EXPECT_EQ(DrawPackedDib(surface.dc(), &rect, NULL, &rect, &palette), 0);
  EXPECT_EQ(DrawPackedDib(surface.dc(), nullptr, block.get(), &rect, &palette), 0);
  EXPECT_EQ(DrawPackedDib(surface.dc(), &rect, block.get(), nullptr, &palette), 0);
  EXPECT_TRUE(calls_.empty());
  // BLACKONWHITE is the mode a new device context starts in, so the early return comes before the
  // stretch mode is set.
  EXPECT_EQ(GetStretchBltMode(surface.dc()), BLACKONWHITE);
  EXPECT_EQ(global_memory::LockCount(block.get()), 0u);
}

TEST_F(DrawPackedDibTest, BlockWhosePixelsRunPastItsEndIsRefused) {
  Dib dib = MonoDib(8, 50);
  // Rows are stored bottom first and take 4 bytes each, so the bytes removed belong to the last
  // stored row. The 49 complete rows are not drawn either: the picture is refused as a whole.
  dib.bytes.resize(dib.bytes.size() - 4);  // the top row is cut short
  Block block(dib.bytes);
  TestSurface surface(8, 8);
  RECT whole = {0, 0, 8, 50};
  EXPECT_EQ(DrawPackedDib(surface.dc(), &whole, block.get(), &whole, nullptr), 0);
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(surface.AllGuard());
  EXPECT_EQ(global_memory::LockCount(block.get()), 0u);
}

TEST_F(DrawPackedDibTest, SelectsThePaletteAsBackgroundAndRestoresThePreviousOne) {
  Block block(MonoDib(8, 8).bytes);
  CPalette palette;
  ASSERT_TRUE(CreatePackedDibPalette(block.get(), &palette));
  TestSurface surface(8, 8);
  const HPALETTE original = GetCurrentPalette(surface.dc());
  ASSERT_NE(original, nullptr);
  // Creating the palette is reported to the recorder too; without this, index 0 below would be
  // CreatePalette and not the first call of DrawPackedDib.
  calls_.clear();

  RECT whole = {0, 0, 8, 8};
  EXPECT_EQ(DrawPackedDib(surface.dc(), &whole, block.get(), &whole, &palette), 8);
  ASSERT_THAT(CallKinds(), ElementsAre(Call::SelectPalette, Call::SetStretchBltMode,
                                       Call::SetDIBitsToDevice, Call::SelectPalette));
  EXPECT_EQ(calls_[0].object, palette.m_hObject);
  EXPECT_THAT(calls_[0].values, ElementsAre(TRUE));
  // The handle to put back is the one the first SelectPalette returned, which is why the selection
  // has to come before the drawing and the restoring call after it.
  EXPECT_EQ(calls_[3].object, original);
  EXPECT_THAT(calls_[3].values, ElementsAre(TRUE));
  EXPECT_EQ(GetCurrentPalette(surface.dc()), original);
}

TEST_F(DrawPackedDibTest, NoPreviousPaletteMeansNoRestoringCall) {
  // The palette object holds no palette, so the device refuses the selection and
  // answers NULL; the drawing still happens.
  Block block(MonoDib(8, 8).bytes);
  CPalette empty;
  TestSurface surface(8, 8);
  RECT whole = {0, 0, 8, 8};
  EXPECT_EQ(DrawPackedDib(surface.dc(), &whole, block.get(), &whole, &empty), 8);
  EXPECT_THAT(CallKinds(),
              ElementsAre(Call::SelectPalette, Call::SetStretchBltMode, Call::SetDIBitsToDevice));
  // The recorded result 0 is the NULL answer. With no previous handle to select again, the
  // sequence ends at the drawing call.
  EXPECT_EQ(calls_[0].result, 0);
}

TEST_F(DrawPackedDibTest, FailedDrawingStillUnlocksAndRestoresThePalette) {
  Dib dib = test_dib::InfoDib(8, 8, 2);  // a depth the device does not draw
  dib.Build();
  Block block(dib.bytes);
  Block mono(MonoDib(8, 8).bytes);
  CPalette palette;
  // The palette comes from a second, 1-bit picture: the test needs a real palette to select, and
  // it does not have to belong to the picture drawn.
  ASSERT_TRUE(CreatePackedDibPalette(mono.get(), &palette));
  TestSurface surface(8, 8);
  const HPALETTE original = GetCurrentPalette(surface.dc());
  calls_.clear();
  RECT whole = {0, 0, 8, 8};
  EXPECT_EQ(DrawPackedDib(surface.dc(), &whole, block.get(), &whole, &palette), 0);
  // The last call being a selection shows that the failed drawing did not cut the clean-up short.
  EXPECT_EQ(CallKinds().back(), Call::SelectPalette);
  EXPECT_EQ(GetCurrentPalette(surface.dc()), original);
  EXPECT_EQ(global_memory::LockCount(block.get()), 0u);
  EXPECT_TRUE(surface.AllGuard());
}

// ---- pixels through the view's call ----------------------------------------------

// The view's paint: the picture's full rectangle as both destination and source.
void PaintLikeTheView(HDC dc, HGLOBAL block, LONG width, LONG height) {
  // Using one rectangle for both roles makes the sizes equal, so this takes the one-to-one path.
  RECT whole = {0, 0, width, height};
  DrawPackedDib(dc, &whole, block, &whole, nullptr);
}

TEST_F(DrawPackedDibTest, MonochromePictureLandsOneToOne) {
  Dib dib = test_dib::InfoDib(21, 6, 1, {0x102030, 0xC0B0A0});
  dib.Build();
  for (std::size_t row = 0; row < 6; ++row) {
    // 21 pixels leave 11 unused bits in each 32-bit row. They are set first because Set then
    // overwrites only the picture's own bits.
    std::memset(dib.Row(row), 0xFF, dib.RowBytes());  // padding bits set: must not show
    for (int x = 0; x < 21; ++x) dib.Set(x, row, test_dib::Pattern(x, LONG(row)) >> 31);
  }
  Block block(dib.bytes);
  TestSurface surface(24, 8);
  PaintLikeTheView(surface.dc(), block.get(), 21, 6);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 24; ++x) {
      // Stored rows run bottom to top, so device row 0 shows stored row 5. The surface is 3
      // columns and 2 rows larger than the picture, and that margin must keep the guard.
      const std::uint32_t expected =
          x < 21 && y < 6 ? 0xFF000000u | dib.entries[dib.Get(x, std::size_t(5 - y))] : kGuard;
      ASSERT_EQ(surface.At(x, y), expected) << x << ", " << y;
    }
  }
  EXPECT_TRUE(surface.OutsideUntouched());
}

TEST_F(DrawPackedDibTest, GreyPictureLandsOneToOneInsideTheClip) {
  // The reduction's form: 8 bits, a 256-entry grey table.
  std::vector<DWORD> greys;
  // The multiplication copies the index into all three colour bytes: 200 becomes 0xC8C8C8.
  for (DWORD i = 0; i < 256; ++i) greys.push_back(i * 0x010101);
  Dib dib = test_dib::InfoDib(30, 20, 8, greys);
  dib.Build();
  for (std::size_t row = 0; row < 20; ++row) {
    for (int x = 0; x < 30; ++x) dib.Set(x, row, test_dib::Pattern(x, LONG(row)) & 0xFF);
  }
  Block block(dib.bytes);
  // A repaint of the strip (10, 5)-(25, 12) of the window.
  TestSurface surface(20, 10, {8, 4}, {10, 5, 25, 12});
  PaintLikeTheView(surface.dc(), block.get(), 30, 20);
  // The loops run in window coordinates. The surface covers columns 8 to 27 and rows 4 to 13 of
  // the window, all inside the 30 x 20 picture, so Get stays in range even for pixels outside the
  // clip.
  for (int y = 4; y < 14; ++y) {
    for (int x = 8; x < 28; ++x) {
      const bool inClip = x >= 10 && x < 25 && y >= 5 && y < 12;
      const std::uint32_t grey = dib.Get(x, std::size_t(19 - y));
      ASSERT_EQ(surface.At(x, y), inClip ? 0xFF000000u | grey * 0x010101u : kGuard) << x << ", " << y;
    }
  }
  EXPECT_TRUE(surface.OutsideUntouched());
}

TEST_F(DrawPackedDibTest, ScaledPathDrawsTheSourceRectangleFromTheTop) {
  std::vector<DWORD> greys;
  for (DWORD i = 0; i < 256; ++i) greys.push_back(i * 0x010101);
  Dib dib = test_dib::InfoDib(8, 8, 8, greys);
  dib.Build();
  for (std::size_t row = 0; row < 8; ++row) {
    // Each pixel gets its own value, at most 16 * 7 + 7 = 119, so a wrong row or column shows up
    // as a wrong grey.
    for (int x = 0; x < 8; ++x) dib.Set(x, row, std::uint32_t(16 * (7 - row) + x));  // 16 * top row + x
  }
  Block block(dib.bytes);
  TestSurface surface(4, 4);
  RECT dest = {0, 0, 4, 4};
  RECT source = {2, 3, 4, 5};  // 2 x 2 from column 2, top row 3, doubled
  // A new device context refuses to scale in its starting mode; this works because DrawPackedDib
  // sets COLORONCOLOR before it draws.
  DrawPackedDib(surface.dc(), &dest, block.get(), &source, nullptr);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Each source pixel covers 2 x 2 device pixels. Device (3, 2) takes column 2 + 1 and top row
      // 3 + 1, so its value is 16 * 4 + 3 = 67.
      const std::uint32_t value = 16 * (3 + y / 2) + 2 + x / 2;
      ASSERT_EQ(surface.At(x, y), 0xFF000000u | value * 0x010101u) << x << ", " << y;
    }
  }
}

}  // namespace
