// Every allocation of the open, reduce, draw, palette, rotate and Save As
// paths made to fail in turn. Each path is first run once to count its
// allocations; then for each k the k-th one fails, and the outcome must be the
// documented one with every block accounted for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "framework/core/File.h"
#include "framework/core/Palette.h"
#include "support/DibBuilder.h"
#include "unit/faults/DocumentProbe.h"

namespace {

class AllocationFailureTest : public ::testing::Test {
 protected:
  void TearDown() override {
    global_memory::FailAllocation(0);
    global_memory::FailAllAllocations(false);
  }
  LiveBlockCheck noLeaks_;
  MessageLog log_;
};

// The allocations `run` attempts.
unsigned long CountAllocations(const std::function<void()>& run) {
  const unsigned long before = global_memory::AllocationCount();
  run();
  return global_memory::AllocationCount() - before;
}

Bytes TwoColourFile(DibBuilder builder) {
  return builder.SetPixel(0, 0, 1).SetPixel(3, 2, 1).BuildFile();
}

// Content of a 40-byte-header file rewritten with a longer info header.
Bytes WithHeaderSize(const Bytes& file40, DWORD size) {
  // The zeros are inserted into a copy: appending to a resized header makes
  // g++ 12 at -O3 warn of a copy out of bounds that cannot happen.
  Bytes out = file40;
  out.insert(out.begin() + 14 + 40, size - 40, 0);
  WriteField<DWORD>(out.data() + 14, size);
  return out;
}

struct OpenCase {
  const char* name;
  Bytes file;
};

std::vector<OpenCase> OpenCases() {
  return {
      {"1 bit, 40-byte header", TwoColourFile(DibBuilder::Info(37, 5, 1))},
      {"1 bit, 12-byte core header (a second block for the 40-byte form)", TwoColourFile(DibBuilder::Core(37, 5, 1))},
      {"1 bit, 124-byte header", WithHeaderSize(TwoColourFile(DibBuilder::Info(37, 5, 1)), 124)},
      {"8 bits with two colours, top-down", TwoColourFile(DibBuilder::Info(37, -5, 8).ClrUsed(2))},
  };
}

// A document in Reduced state: an open that fails must release both pictures
// first, whatever fails after that.
void MakeReduced(ProbeDoc& doc) {
  TempFile previous(TwoColourFile(DibBuilder::Info(20, 20, 1)));
  ASSERT_TRUE(doc.OnOpenDocument(previous.c_str()));
  doc.ReduceImage(2.0);
  ASSERT_TRUE(doc.IsReduced());
}

TEST_F(AllocationFailureTest, OpenLeavesTheDocumentEmptyWhicheverAllocationFails) {
  for (const OpenCase& c : OpenCases()) {
    SCOPED_TRACE(c.name);
    TempFile file(c.file);
    unsigned long count;
    {
      ProbeDoc doc;
      count = CountAllocations([&] { ASSERT_TRUE(doc.OnOpenDocument(file.c_str())); });
    }
    ASSERT_GE(count, 1u);
    for (unsigned long k = 1; k <= count; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(count) + " fails");
      ProbeDoc doc;
      MakeReduced(doc);
      const std::size_t liveWithoutDoc = global_memory::LiveBlockCount() - 2;
      log_.messages.clear();
      global_memory::FailAllocation(unsigned(k));
      BOOL opened = TRUE;
      EXPECT_NO_THROW(opened = doc.OnOpenDocument(file.c_str()));
      global_memory::FailAllocation(0);
      EXPECT_FALSE(opened);
      EXPECT_TRUE(doc.IsEmpty());
      EXPECT_EQ(global_memory::LiveBlockCount(), liveWithoutDoc);
      // Every failure, the reader's own block included, names the file and
      // says why.
      ASSERT_EQ(log_.messages.size(), 1u);
      EXPECT_NE(log_.messages[0].text.find("\"picture.bmp\""), std::string::npos) << log_.messages[0].text;
      EXPECT_NE(log_.messages[0].text.find("memory"), std::string::npos) << log_.messages[0].text;
    }
    // Armed one past the count, nothing fails: the count was the whole path.
    ProbeDoc doc;
    global_memory::FailAllocation(unsigned(count + 1));
    EXPECT_TRUE(doc.OnOpenDocument(file.c_str()));
    global_memory::FailAllocation(0);
  }
}

TEST_F(AllocationFailureTest, ReduceLeavesTheSourceAloneWhicheverAllocationFails) {
  TempFile file(TwoColourFile(DibBuilder::Info(37, 5, 1)));
  for (double f : {1.0, 100.0 / 65, 2.0, 4.0, double(INFINITY)}) {
    SCOPED_TRACE("factor " + std::to_string(f));
    unsigned long count;
    {
      ProbeDoc doc;
      ASSERT_TRUE(doc.OnOpenDocument(file.c_str()));
      count = CountAllocations([&] { doc.ReduceImage(f); });
      ASSERT_TRUE(doc.IsReduced());
    }
    ASSERT_GE(count, 1u);
    for (bool fromReduced : {false, true}) {
      for (unsigned long k = 1; k <= count; ++k) {
        SCOPED_TRACE(std::string(fromReduced ? "from Reduced" : "from Loaded") + ", allocation " +
                     std::to_string(k) + " fails");
        ProbeDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(file.c_str()));
        if (fromReduced) doc.ReduceImage(2.0);
        const HPACKEDDIB source = doc.Source();
        const std::size_t liveWithSource = global_memory::LiveBlockCount() - (fromReduced ? 1 : 0);
        global_memory::FailAllocation(unsigned(k));
        doc.ReduceImage(f);
        global_memory::FailAllocation(0);
        EXPECT_TRUE(doc.IsLoaded()) << "the former reduction is gone and no new one came";
        EXPECT_EQ(doc.Source(), source);
        EXPECT_EQ(doc.GetDisplayDib(), source);
        EXPECT_EQ(global_memory::LockCount(source), 0u);
        EXPECT_EQ(global_memory::LiveBlockCount(), liveWithSource);
      }
    }
  }
  EXPECT_TRUE(log_.messages.empty()) << "a failed reduction shows no message";
}

TEST_F(AllocationFailureTest, PaintAllocatesNothing) {
  HGLOBAL hDib = DibBuilder::Info(37, 5, 1).SetPixel(1, 1, 1).BuildBlock();
  ASSERT_NE(hDib, nullptr);
  PaintSurface surface(64, 64);
  global_memory::FailAllAllocations(true);
  int result = 0;
  EXPECT_EQ(CountAllocations([&] { result = surface.PaintLikeTheView(hDib); }), 0u);
  global_memory::FailAllAllocations(false);
  EXPECT_NE(result, 0) << "the paint does not depend on memory being available";
  GlobalFree(hDib);
}

TEST_F(AllocationFailureTest, PaletteIsLeftUntouchedWhicheverAllocationFails) {
  const struct {
    const char* name;
    DibBuilder builder;
  } cases[] = {
      {"1 bit, 40-byte header", DibBuilder::Info(8, 2, 1)},
      {"8 bits, core header", DibBuilder::Core(8, 2, 8)},
      {"4 bits, biClrUsed 5", DibBuilder::Info(8, 2, 4).ClrUsed(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL hDib = c.builder.BuildBlock();
    ASSERT_NE(hDib, nullptr);
    unsigned long count;
    {
      CPalette palette;
      count = CountAllocations([&] { ASSERT_TRUE(CreatePackedDibPalette(hDib, &palette)); });
    }
    ASSERT_GE(count, 1u);
    for (unsigned long k = 1; k <= count; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
      // The palette object already holds a palette: it must keep it, as it was.
      CPalette palette;
      const PALETTEENTRY entries[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
      BYTE record[4 + sizeof entries];
      WriteField<WORD>(record, 0x300);
      WriteField<WORD>(record + 2, 2);
      std::memcpy(record + 4, entries, sizeof entries);
      ASSERT_TRUE(palette.Attach(CreatePalette(reinterpret_cast<const LOGPALETTE*>(record))));
      const HPALETTE held = palette.m_hObject;
      const std::size_t liveBefore = global_memory::LiveBlockCount();

      global_memory::FailAllocation(unsigned(k));
      EXPECT_EQ(CreatePackedDibPalette(hDib, &palette), 0);
      global_memory::FailAllocation(0);
      EXPECT_EQ(palette.m_hObject, held);
      PALETTEENTRY after[2] = {};
      EXPECT_EQ(GetPaletteEntries(held, 0, 2, after), 2u);
      EXPECT_EQ(std::memcmp(after, entries, sizeof entries), 0) << "the palette held is unchanged";
      EXPECT_EQ(global_memory::LiveBlockCount(), liveBefore);
      EXPECT_EQ(global_memory::LockCount(hDib), 0u);
    }
    GlobalFree(hDib);
  }
}

TEST_F(AllocationFailureTest, RotationGivesNullWhicheverAllocationFails) {
  for (WORD bits : {WORD(1), WORD(8), WORD(24)}) {
    SCOPED_TRACE(std::to_string(bits) + " bits per pixel");
    const Bytes untouched = DibBuilder::Info(30, 17, bits).Fill(1).Build();
    // The rotation measures its source by the block that holds it.
    HGLOBAL hSource = GlobalAlloc(GMEM_MOVEABLE, untouched.size());
    ASSERT_NE(hSource, nullptr);
    LPSTR lpDib = static_cast<LPSTR>(GlobalLock(hSource));
    std::memcpy(lpDib, untouched.data(), untouched.size());
    auto source = [&] { return Bytes(lpDib, lpDib + untouched.size()); };
    unsigned long count;
    {
      HGLOBAL turned = NULL;
      count = CountAllocations([&] { turned = RotatePackedDib(lpDib, 0.7f, RGB(255, 255, 255)); });
      ASSERT_NE(turned, nullptr);
      GlobalFree(turned);
    }
    ASSERT_GE(count, 1u);
    for (unsigned long k = 1; k <= count; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
      const std::size_t liveBefore = global_memory::LiveBlockCount();
      global_memory::FailAllocation(unsigned(k));
      EXPECT_EQ(RotatePackedDib(lpDib, 0.7f, RGB(255, 255, 255)), nullptr);
      global_memory::FailAllocation(0);
      EXPECT_EQ(global_memory::LiveBlockCount(), liveBefore);
      EXPECT_EQ(source(), untouched);
    }
    GlobalUnlock(hSource);
    GlobalFree(hSource);
  }
}

TEST_F(AllocationFailureTest, SaveAsNeedsNoAllocationAndWritesThePictureAllTheSame) {
  TempFile opened(TwoColourFile(DibBuilder::Info(37, 5, 1)));
  ProbeDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(opened.c_str()));
  TempFile target(Bytes{'o', 'l', 'd'});
  // Counted with every allocation failing: a save that needed one would fail here.
  global_memory::FailAllAllocations(true);
  BOOL saved = FALSE;
  const unsigned long count = CountAllocations([&] { saved = doc.OnSaveDocument(target.c_str()); });
  global_memory::FailAllAllocations(false);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(log_.messages.empty());
  // The picture as kept, behind a 14-byte file header.
  const Bytes kept = BlockBytes(doc.Source());
  const Bytes written = target.Read();
  ASSERT_GE(written.size(), 14u);
  EXPECT_EQ(Bytes(written.begin() + 14, written.end()), Bytes(kept.begin(), kept.begin() + std::ptrdiff_t(written.size() - 14)));
}

}  // namespace
