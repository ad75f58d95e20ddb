// CreatePackedDibPalette and the palette object that takes its result.
#include <gtest/gtest.h>

#include <array>

#include "framework/core/Palette.h"
#include "framework/win32/Gdi.h"
#include "framework/win32/GlobalMemory.h"
#include "toolkit/PackedDib.h"
#include "unit/drawing/TestDib.h"

namespace {

using gdi_testing::Call;
using gdi_testing::RecordedCall;
using test_dib::Block;
using test_dib::Dib;

// The logical palette record as CreatePalette received it, read while it lives.
class PaletteTest : public testing::Test {
 protected:
  void SetUp() override {
    liveBlocks_ = global_memory::LiveBlockCount();
    // TearDown does not compare this one; tests that create palettes check it themselves, at the
    // point where the count matters.
    livePalettes_ = gdi_testing::LivePaletteCount();
    gdi_testing::SetCallRecorder([this](const RecordedCall& call) {
      // The recorder sees the other device calls as well, and a CreatePalette call may carry no
      // record, which must not be read.
      if (call.call != Call::CreatePalette || call.logPalette == nullptr) return;
      // The whole record: head and count + 1 entries (the sanitizer build catches a
      // record allocated shorter).
      const auto* bytes = reinterpret_cast<const BYTE*>(call.logPalette);
      // The bytes are copied because the record need not outlive the call. LOGPALETTE is 8 bytes
      // with one entry included, so 8 + 4 * count reaches one entry past the count: 16 bytes for
      // two colours.
      record_.assign(bytes, bytes + 8 + 4 * std::size_t(call.logPalette->palNumEntries));
    });
  }
  void TearDown() override {
    gdi_testing::SetCallRecorder({});
    EXPECT_EQ(global_memory::LiveBlockCount(), liveBlocks_);
  }
  std::size_t livePalettes_ = 0;
  std::size_t liveBlocks_ = 0;
  std::vector<BYTE> record_;
};

std::vector<PALETTEENTRY> Entries(HPALETTE palette) {
  // With no buffer the call only returns the number of entries; the second call then fills a
  // vector of exactly that size.
  std::vector<PALETTEENTRY> entries(GetPaletteEntries(palette, 0, 0, nullptr));
  GetPaletteEntries(palette, 0, UINT(entries.size()), entries.data());
  return entries;
}

TEST_F(PaletteTest, CoreHeaderBlackAndWhite) {
  Dib dib;
  dib.headerSize = sizeof(BITMAPCOREHEADER);
  dib.width = 8;
  dib.height = 2;
  dib.entries = {0x000000, 0xFFFFFF};
  dib.Build();
  Block block(dib.bytes);
  CPalette palette;
  EXPECT_NE(CreatePackedDibPalette(block.get(), &palette), 0);
  // Version 0x300, 2 entries, then (0,0,0,0), (255,255,255,0) and a zero entry
  // that is not part of the palette.
  const std::vector<BYTE> expected = {0x00, 0x03, 2, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0};
  // Version and count are little-endian 16-bit numbers, so 0x300 is stored as 00 03.
  EXPECT_EQ(record_, expected);
  ASSERT_NE(palette.m_hObject, nullptr);
  const std::vector<PALETTEENTRY> entries = Entries(palette);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].peRed, 255);
  EXPECT_EQ(entries[1].peBlue, 255);
  EXPECT_EQ(global_memory::LockCount(block.get()), 0u);
}

TEST_F(PaletteTest, InfoHeaderEntryBecomesRedGreenBlue) {
  Dib dib = test_dib::InfoDib(4, 1, 8);
  // The count in the header wins over the depth: the palette gets 3 entries, not the 256 that 8
  // bits could address.
  dib.clrUsed = 3;
  dib.entries = {0x00000000, 0x001E140A /* bytes 10, 20, 30, 0 */, 0xFF0000FF};
  dib.Build();
  Block block(dib.bytes);
  CPalette palette;
  EXPECT_NE(CreatePackedDibPalette(block.get(), &palette), 0);
  const std::vector<PALETTEENTRY> entries = Entries(palette);
  ASSERT_EQ(entries.size(), 3u);
  // The table stores blue, green, red and a palette entry starts with red, so the bytes 10, 20, 30
  // must come out reversed. A plain copy would swap red and blue.
  EXPECT_EQ(entries[1].peRed, 30);
  EXPECT_EQ(entries[1].peGreen, 20);
  EXPECT_EQ(entries[1].peBlue, 10);
  EXPECT_EQ(entries[1].peFlags, 0);
  // The reserved byte of a table entry never reaches the flags.
  EXPECT_EQ(entries[2].peBlue, 255);
  // The third table entry has 0xFF in its reserved byte, so copying all four bytes would give 255
  // here.
  EXPECT_EQ(entries[2].peFlags, 0);
  ASSERT_EQ(record_.size(), 8u + 4 * 3);
  EXPECT_EQ(std::vector<BYTE>(record_.end() - 4, record_.end()), std::vector<BYTE>(4, 0));
}

TEST_F(PaletteTest, NoTableNoPaletteAndTheObjectUntouched) {
  Block mono(test_dib::InfoDib(8, 1, 1, {0, 0xFFFFFF}).Build().bytes);
  CPalette palette;
  ASSERT_TRUE(CreatePackedDibPalette(mono.get(), &palette));
  const HPALETTE held = palette.m_hObject;
  // Emptied so that any further CreatePalette call would be visible as a refilled record.
  record_.clear();

  Block trueColour(test_dib::InfoDib(8, 1, 24).Build().bytes);  // biClrUsed 0: no table
  // Taken after both blocks exist, so the three refused calls have to leave it unchanged: they
  // return before a palette record is allocated.
  const unsigned long allocations = global_memory::AllocationCount();
  EXPECT_EQ(CreatePackedDibPalette(trueColour.get(), &palette), 0);
  EXPECT_EQ(CreatePackedDibPalette(NULL, &palette), 0);
  EXPECT_EQ(CreatePackedDibPalette(mono.get(), nullptr), 0);
  EXPECT_EQ(global_memory::AllocationCount(), allocations);
  EXPECT_EQ(palette.m_hObject, held);
  EXPECT_TRUE(record_.empty());
}

TEST_F(PaletteTest, FailedRecordAllocationLeavesEverythingAsItWas) {
  Block block(test_dib::InfoDib(8, 1, 1, {0, 0xFFFFFF}).Build().bytes);
  CPalette palette;
  // The picture's block is allocated before this, so the failure strikes the palette record.
  global_memory::FailAllocation(1);
  EXPECT_EQ(CreatePackedDibPalette(block.get(), &palette), 0);
  // The setting is global and TearDown does not reset it, so it must be switched off here or it
  // could reach later tests.
  global_memory::FailAllocation(0);
  EXPECT_EQ(palette.m_hObject, nullptr);
  EXPECT_EQ(gdi_testing::LivePaletteCount(), livePalettes_);
  EXPECT_EQ(global_memory::LockCount(block.get()), 0u);
}

TEST_F(PaletteTest, TableRunningPastTheBlockIsRefused) {
  Dib dib = test_dib::InfoDib(8, 1, 8);
  // 5000 entries of 4 bytes would mean reading 20000 bytes, far past the end of the block.
  dib.clrUsed = 5000;  // the block holds no table at all
  dib.Build();
  Block block(dib.bytes);
  CPalette palette;
  EXPECT_EQ(CreatePackedDibPalette(block.get(), &palette), 0);
  EXPECT_EQ(palette.m_hObject, nullptr);
}

TEST_F(PaletteTest, NewPaletteReplacesTheOneHeld) {
  Block block(test_dib::InfoDib(8, 1, 1, {0, 0xFFFFFF}).Build().bytes);
  {
    CPalette palette;
    ASSERT_TRUE(CreatePackedDibPalette(block.get(), &palette));
    const HPALETTE first = palette.m_hObject;
    ASSERT_TRUE(CreatePackedDibPalette(block.get(), &palette));
    // The first handle is only compared here; its palette no longer exists.
    EXPECT_NE(palette.m_hObject, first);
    EXPECT_EQ(gdi_testing::LivePaletteCount(), livePalettes_ + 1);  // the first was freed
  }
  EXPECT_EQ(gdi_testing::LivePaletteCount(), livePalettes_);  // and the destructor freed the second
}

TEST(CPaletteTest, AttachDetachAndDelete) {
  const std::size_t live = gdi_testing::LivePaletteCount();
  // LOGPALETTE has room for a single entry, so the extra member directly behind it supplies the
  // second one that the count of 2 announces.
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[1];
  } record = {{0x300, 2, {{1, 2, 3, 0}}}, {{4, 5, 6, 0}}};
  HPALETTE a = CreatePalette(&record.head);
  HPALETTE b = CreatePalette(&record.head);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  CPalette palette;
  EXPECT_FALSE(palette.DeleteObject());
  EXPECT_EQ(palette.Attach(NULL), 0);
  EXPECT_NE(palette.Attach(a), 0);
  // Freeing the old handle without comparing it first would destroy the palette just handed over.
  EXPECT_NE(palette.Attach(a), 0);  // the same handle again is kept, not freed
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 2u);
  EXPECT_EQ(palette.Attach(NULL), 0);  // a failed hand-over keeps what is held
  EXPECT_EQ(static_cast<HPALETTE>(palette), a);
  EXPECT_NE(palette.Attach(b), 0);  // frees a
  EXPECT_EQ(gdi_testing::LivePaletteCount(), live + 1);
  // Detach gives the palette up without freeing it. The test owns b until it is attached again, so
  // that DeleteObject can free it.
  EXPECT_EQ(palette.Detach(), b);
  EXPECT_EQ(palette.m_hObject, nullptr);
  EXPECT_NE(palette.Attach(b), 0);
  EXPECT_TRUE(palette.DeleteObject());
  EXPECT_EQ(palette.m_hObject, nullptr);
  EXPECT_EQ(gdi_testing::LivePaletteCount(), live);
}

TEST(PaletteObjects, SelectionAndDeletion) {
  // Left uninitialised because nothing is drawn; the device context only needs memory to describe.
  std::uint32_t pixels[4];
  HDC dc = CreateSurfaceDC(pixels, 2, 2, 8, {0, 0}, {0, 0, 2, 2});
  const HPALETTE original = GetCurrentPalette(dc);
  LOGPALETTE record = {0x300, 1, {{9, 9, 9, 0}}};
  HPALETTE mine = CreatePalette(&record);
  EXPECT_EQ(SelectPalette(dc, mine, TRUE), original);
  EXPECT_EQ(SelectPalette(dc, NULL, TRUE), nullptr);
  EXPECT_EQ(SelectPalette(NULL, mine, TRUE), nullptr);
  // Neither refused selection, a NULL palette or a NULL device, changed what is selected.
  EXPECT_EQ(GetCurrentPalette(dc), mine);
  // Freed while selected: the device falls back to its default palette.
  EXPECT_TRUE(DeleteObject(mine));
  EXPECT_EQ(GetCurrentPalette(dc), original);
  // The stale handle is recognised: it can be neither deleted a second time nor selected again.
  EXPECT_FALSE(DeleteObject(mine));
  EXPECT_EQ(SelectPalette(dc, mine, TRUE), nullptr);
  // Bad records.
  LOGPALETTE oldVersion = {0x200, 1, {{0, 0, 0, 0}}};
  LOGPALETTE empty = {0x300, 0, {{0, 0, 0, 0}}};
  EXPECT_EQ(CreatePalette(&oldVersion), nullptr);
  EXPECT_EQ(CreatePalette(&empty), nullptr);
  EXPECT_EQ(CreatePalette(nullptr), nullptr);
  EXPECT_TRUE(DeleteSurfaceDC(dc));
}

}  // namespace
