// Every file of the public BMP test suite opened as File Open opens it, with
// the outcome written out per file: kept and shown, refused with the
// monochrome message, refused with a message that names the file and says
// why, or refused without a word (not a .bmp file at all).
//
// A kept file is painted whole and compared with the file's own pixels,
// decoded here from its bytes (its bfOffBits and colour table included), then
// reduced at "50%", compared with the plain loop and painted again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "bench/reference/LiteralReduction.h"
#include "document/GreyReduction.h"
#include "framework/core/File.h"
#include "support/DibBuilder.h"
#include "unit/faults/DocumentProbe.h"

namespace fs = std::filesystem;

namespace {

enum class Outcome { Kept, RefusedNotMonochrome, RefusedWithReason, RefusedSilently };

const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Kept: return "Kept";
    case Outcome::RefusedNotMonochrome: return "RefusedNotMonochrome";
    case Outcome::RefusedWithReason: return "RefusedWithReason";
    case Outcome::RefusedSilently: return "RefusedSilently";
  }
  return "?";
}

struct SuiteFile {
  const char* path;
  Outcome outcome;
  const char* what;  // what the file is
};

using enum Outcome;

// Written from each file's headers. The viewer keeps two-colour pictures
// only: 1 bit per pixel (or 4 and 8 bits with a two-entry table) whose colour
// count is 2; every other depth gets the monochrome message.
const SuiteFile kSuite[] = {
    // ---- g/: good files ----
    {"g/pal1.bmp", Kept, "1 bit, black and white"},
    {"g/pal1bg.bmp", Kept, "1 bit, blue and green"},
    {"g/pal1wb.bmp", Kept, "1 bit, white is index 0"},
    {"g/pal4.bmp", RefusedNotMonochrome, "4 bits, 12 colours"},
    {"g/pal4gs.bmp", RefusedNotMonochrome, "4 bits, 12 greys"},
    {"g/pal4rle.bmp", RefusedNotMonochrome, "4 bits, RLE4"},
    {"g/pal8-0.bmp", RefusedNotMonochrome, "8 bits, biClrUsed 0 (256 colours)"},
    {"g/pal8.bmp", RefusedNotMonochrome, "8 bits, 252 colours"},
    {"g/pal8gs.bmp", RefusedNotMonochrome, "8 bits, greys"},
    {"g/pal8nonsquare.bmp", RefusedNotMonochrome, "8 bits, non-square pixels"},
    {"g/pal8os2.bmp", RefusedNotMonochrome, "8 bits, 12-byte core header"},
    {"g/pal8rle.bmp", RefusedNotMonochrome, "8 bits, RLE8"},
    {"g/pal8topdown.bmp", RefusedNotMonochrome, "8 bits, top-down"},
    {"g/pal8v4.bmp", RefusedNotMonochrome, "8 bits, 108-byte header"},
    {"g/pal8v5.bmp", RefusedNotMonochrome, "8 bits, 124-byte header"},
    {"g/pal8w124.bmp", RefusedNotMonochrome, "8 bits, width 124"},
    {"g/pal8w125.bmp", RefusedNotMonochrome, "8 bits, width 125"},
    {"g/pal8w126.bmp", RefusedNotMonochrome, "8 bits, width 126"},
    {"g/rgb16-565.bmp", RefusedNotMonochrome, "16 bits, bit fields 5-6-5"},
    {"g/rgb16-565pal.bmp", RefusedNotMonochrome, "16 bits, 5-6-5, with a palette"},
    {"g/rgb16.bmp", RefusedNotMonochrome, "16 bits, 5-5-5"},
    {"g/rgb16bfdef.bmp", RefusedNotMonochrome, "16 bits, default bit fields"},
    {"g/rgb24.bmp", RefusedNotMonochrome, "24 bits"},
    {"g/rgb24pal.bmp", RefusedNotMonochrome, "24 bits with a palette"},
    {"g/rgb32.bmp", RefusedNotMonochrome, "32 bits"},
    {"g/rgb32bf.bmp", RefusedNotMonochrome, "32 bits, bit fields"},
    {"g/rgb32bfdef.bmp", RefusedNotMonochrome, "32 bits, default bit fields"},
    // ---- q/: questionable files ----
    {"q/pal1huffmsb.bmp", RefusedWithReason, "1 bit, OS/2 Huffman 1D compression (64-byte header)"},
    {"q/pal1p1.bmp", RefusedNotMonochrome, "1 bit with a one-colour palette (biClrUsed 1)"},
    {"q/pal2.bmp", RefusedNotMonochrome, "2 bits, 4 greys"},
    {"q/pal2color.bmp", RefusedNotMonochrome, "2 bits, 4 colours"},
    {"q/pal4rlecut.bmp", RefusedNotMonochrome, "4 bits, RLE4 ending early"},
    {"q/pal4rletrns.bmp", RefusedNotMonochrome, "4 bits, RLE4 with skipped pixels"},
    {"q/pal8offs.bmp", RefusedNotMonochrome, "8 bits, gap before the pixels"},
    {"q/pal8os2-hs.bmp", RefusedNotMonochrome, "8 bits, core header"},
    {"q/pal8os2-sz.bmp", RefusedNotMonochrome, "8 bits, core header, odd sizes"},
    {"q/pal8os2sp.bmp", RefusedNotMonochrome, "8 bits, core header, short palette"},
    {"q/pal8os2v2-16.bmp", RefusedNotMonochrome, "8 bits, 16-byte OS/2 2.x header"},
    {"q/pal8os2v2-40sz.bmp", RefusedNotMonochrome, "8 bits, OS/2 2.x in 40 bytes"},
    {"q/pal8os2v2-sz.bmp", RefusedNotMonochrome, "8 bits, 64-byte header, odd size"},
    {"q/pal8os2v2.bmp", RefusedNotMonochrome, "8 bits, 64-byte OS/2 2.x header"},
    {"q/pal8oversizepal.bmp", RefusedNotMonochrome, "8 bits, 300 palette entries"},
    {"q/pal8rlecut.bmp", RefusedNotMonochrome, "8 bits, RLE8 ending early"},
    {"q/pal8rletrns.bmp", RefusedNotMonochrome, "8 bits, RLE8 with skipped pixels"},
    {"q/rgb16-231.bmp", RefusedNotMonochrome, "16 bits, 2-3-1 bit fields"},
    {"q/rgb16-3103.bmp", RefusedNotMonochrome, "16 bits, 3-10-3 bit fields"},
    {"q/rgb16faketrns.bmp", RefusedNotMonochrome, "16 bits, unused bit set"},
    {"q/rgb24jpeg.bmp", RefusedNotMonochrome, "JPEG inside, bit count 0"},
    {"q/rgb24largepal.bmp", RefusedNotMonochrome, "24 bits with 300 palette entries"},
    {"q/rgb24lprof.bmp", RefusedNotMonochrome, "24 bits, linked colour profile"},
    {"q/rgb24png.bmp", RefusedNotMonochrome, "PNG inside, bit count 0"},
    {"q/rgb24prof.bmp", RefusedNotMonochrome, "24 bits, embedded colour profile"},
    {"q/rgb24prof2.bmp", RefusedNotMonochrome, "24 bits, another profile"},
    {"q/rgb24rle24.bmp", RefusedNotMonochrome, "24 bits, OS/2 RLE24"},
    {"q/rgb32-111110.bmp", RefusedNotMonochrome, "32 bits, 11-11-10 bit fields"},
    {"q/rgb32-7187.bmp", RefusedNotMonochrome, "32 bits, 7-18-7 bit fields"},
    {"q/rgb32-xbgr.bmp", RefusedNotMonochrome, "32 bits, XBGR, 124-byte header"},
    {"q/rgb32fakealpha.bmp", RefusedNotMonochrome, "32 bits, unused byte set"},
    {"q/rgb32h52.bmp", RefusedNotMonochrome, "32 bits, 52-byte header"},
    {"q/rgba16-1924.bmp", RefusedNotMonochrome, "16 bits with alpha, 1-9-2-4"},
    {"q/rgba16-4444.bmp", RefusedNotMonochrome, "16 bits with alpha, 4-4-4-4"},
    {"q/rgba16-5551.bmp", RefusedNotMonochrome, "16 bits with alpha, 5-5-5-1"},
    {"q/rgba32-1.bmp", RefusedNotMonochrome, "32 bits with alpha"},
    {"q/rgba32-1010102.bmp", RefusedNotMonochrome, "32 bits with alpha, 10-10-10-2"},
    {"q/rgba32-2.bmp", RefusedNotMonochrome, "32 bits with alpha, other order"},
    {"q/rgba32-61754.bmp", RefusedNotMonochrome, "32 bits with alpha, 6-17-5-4"},
    {"q/rgba32-81284.bmp", RefusedNotMonochrome, "32 bits with alpha, 8-12-8-4"},
    {"q/rgba32abf.bmp", RefusedNotMonochrome, "32 bits, BI_ALPHABITFIELDS"},
    {"q/rgba32h56.bmp", RefusedNotMonochrome, "32 bits with alpha, 56-byte header"},
    {"q/rgba64.bmp", RefusedNotMonochrome, "64 bits per pixel"},
    // ---- b/: bad files ----
    {"b/badbitcount.bmp", RefusedWithReason, "bit count 30000, biClrUsed 2"},
    {"b/badbitssize.bmp", Kept, "1 bit, absurd biSizeImage (not read)"},
    {"b/baddens1.bmp", Kept, "1 bit, absurd resolution (not read)"},
    {"b/baddens2.bmp", Kept, "1 bit, absurd resolution (not read)"},
    {"b/badfilesize.bmp", Kept, "1 bit, wrong bfSize (not read)"},
    {"b/badheadersize.bmp", RefusedNotMonochrome, "1 bit behind a 66-byte header size (read with the core layout)"},
    {"b/badpalettesize.bmp", RefusedNotMonochrome, "8 bits, biClrUsed 305402420"},
    {"b/badplanes.bmp", Kept, "1 bit, 30000 planes (not read)"},
    {"b/badrle.bmp", RefusedNotMonochrome, "8 bits, bad RLE8"},
    {"b/badrle4.bmp", RefusedNotMonochrome, "4 bits, bad RLE4"},
    {"b/badrle4bis.bmp", RefusedNotMonochrome, "4 bits, bad RLE4"},
    {"b/badrle4ter.bmp", RefusedNotMonochrome, "4 bits, bad RLE4"},
    {"b/badrlebis.bmp", RefusedNotMonochrome, "8 bits, bad RLE8"},
    {"b/badrleter.bmp", RefusedNotMonochrome, "8 bits, bad RLE8"},
    {"b/badwidth.bmp", RefusedWithReason, "1 bit, width -127"},
    {"b/pal8badindex.bmp", RefusedNotMonochrome, "8 bits, 101 colours, indexes beyond them"},
    {"b/reallybig.bmp", RefusedNotMonochrome, "24 bits, 3000000 x 2000000"},
    {"b/rgb16-880.bmp", RefusedNotMonochrome, "16 bits, 8-8-0 bit fields"},
    {"b/rletopdown.bmp", RefusedNotMonochrome, "8 bits, RLE8 and top-down"},
    {"b/shortfile.bmp", RefusedWithReason, "1 bit, file cut off in the pixel rows"},
    // ---- x/: not BMP files ----
    {"x/ba-bm.bmp", RefusedSilently, "OS/2 bitmap array (\"BA\")"},
};

constexpr const char* kNotMonochrome = "Only monochrome bitmaps are supported";

fs::path SuiteFolder() { return fs::path(VISTREL_BMPSUITE_DIR); }

#define SKIP_WITHOUT_SUITE()                                                                       \
  if (!fs::is_directory(SuiteFolder()))                                                            \
  GTEST_SKIP() << "the BMP test suite is not at " << SuiteFolder()                                 \
               << " (VISTREL_BMPSUITE_DIR); put its g/, q/, b/ and x/ folders there to run this test"

std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// The colour of pixel (x, y) from the top, read from a 1-bit file with a
// 40-byte header as any reader of the format reads it: rows bottom-up from
// bfOffBits, the colour table right behind the header.
std::uint32_t FilePixel(const Bytes& file, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t offBits = Get32(file, 10);
  const std::uint32_t width = Get32(file, 18);
  const std::uint32_t height = Get32(file, 22);
  const std::size_t stride = (width + 31) / 32 * 4;
  const BYTE byte = file.at(offBits + (height - 1 - y) * stride + x / 8);
  const unsigned index = (byte >> (7 - x % 8)) & 1;
  return QuadPixel(&file.at(14 + 40 + 4 * index));
}

// Kept: shown exactly as the file's pixels; "50%" gives the plain loop's
// reduction, shown as its grey levels.
void CheckKeptPicture(ProbeDoc& doc, const Bytes& file) {
  ASSERT_EQ(doc.GetDisplayDib(), doc.Source());
  const LONG width = LONG(Get32(file, 18));
  const LONG height = LONG(Get32(file, 22));
  {
    PaintSurface surface{int(width), int(height)};
    EXPECT_NE(surface.PaintLikeTheView(doc.GetDisplayDib()), 0);
    int wrong = 0;
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) wrong += surface.At(int(x), int(y)) != FilePixel(file, x, y);
    EXPECT_EQ(wrong, 0) << "pixels shown otherwise than the file holds them";
  }

  doc.ReduceImage(100.0 / 50);
  ASSERT_TRUE(doc.IsReduced());
  GreyReductionLayout layout;
  ASSERT_TRUE(PlanGreyReduction(width, height, 2.0, &layout));
  const Bytes reduced = BlockBytes(doc.Reduced());
  ASSERT_EQ(reduced.size(), layout.blockBytes);
  const Bytes source = BlockBytes(doc.Source());
  Bytes expected(layout.blockBytes, 0);
  BuildGreyReductionLiteral(source.data(), source.data() + 48, width, height, DWORD((width + 31) / 32 * 4), 2.0,
                            layout, expected.data(), WhitePixelsOf(source.data() + 40));
  EXPECT_TRUE(reduced == expected) << "the reduction at 50% differs from the plain loop";

  PaintSurface surface{int(layout.width), int(layout.height)};
  EXPECT_NE(surface.PaintLikeTheView(doc.GetDisplayDib()), 0);
  int wrong = 0;
  for (LONG y = 0; y < layout.height; ++y)
    for (LONG x = 0; x < layout.width; ++x) {
      const BYTE grey = reduced[kGreyReductionPixelOffset + std::size_t(layout.height - 1 - y) * layout.stride + x];
      wrong += surface.At(int(x), int(y)) != GreyPixel(grey);
    }
  EXPECT_EQ(wrong, 0) << "reduced pixels shown otherwise than the reduction holds them";
}

TEST(BmpSuite, TheTableNamesEveryFileOfTheSuite) {
  SKIP_WITHOUT_SUITE();
  std::set<std::string> onDisk, inTable;
  for (const char* folder : {"g", "q", "b", "x"}) {
    for (const auto& entry : fs::directory_iterator(SuiteFolder() / folder)) {
      if (entry.path().extension() == ".bmp") onDisk.insert(std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  for (const SuiteFile& f : kSuite) EXPECT_TRUE(inTable.insert(f.path).second) << f.path << " twice in the table";
  for (const std::string& name : onDisk) EXPECT_TRUE(inTable.count(name)) << name << " has no row";
  for (const std::string& name : inTable) EXPECT_TRUE(onDisk.count(name)) << name << " is not in the suite";
}

TEST(BmpSuite, EveryFileHasItsOutcome) {
  SKIP_WITHOUT_SUITE();
  std::map<Outcome, int> tally;
  for (const SuiteFile& f : kSuite) {
    SCOPED_TRACE(std::string(f.path) + " (" + f.what + "), expected " + OutcomeName(f.outcome));
    const fs::path path = SuiteFolder() / f.path;
    if (!fs::exists(path)) continue;  // reported by the test above
    const Bytes file = ReadFileBytes(path.string());
    const std::size_t liveBefore = global_memory::LiveBlockCount();
    {
      MessageLog log;
      ProbeDoc doc;
      BOOL opened = FALSE;
      try {
        opened = doc.OnOpenDocument(path.c_str());
      } catch (CFileException* e) {
        ADD_FAILURE() << "file error: " << e->GetErrorMessage().str();
        e->Delete();
      }
      const auto& messages = log.messages;
      switch (f.outcome) {
        case Kept:
          ASSERT_TRUE(opened);
          EXPECT_TRUE(messages.empty());
          ASSERT_TRUE(doc.IsLoaded());
          CheckKeptPicture(doc, file);
          break;
        case RefusedNotMonochrome:
          EXPECT_FALSE(opened);
          EXPECT_TRUE(doc.IsEmpty());
          ASSERT_EQ(messages.size(), 1u);
          EXPECT_EQ(messages[0].text, kNotMonochrome);
          EXPECT_EQ(messages[0].type, UINT(MB_OK));
          break;
        case RefusedWithReason: {
          EXPECT_FALSE(opened);
          EXPECT_TRUE(doc.IsEmpty());
          ASSERT_EQ(messages.size(), 1u);
          const std::string name = path.filename().string();
          EXPECT_NE(messages[0].text.find("\"" + name + "\""), std::string::npos)
              << "the message names the file: " << messages[0].text;
          EXPECT_NE(messages[0].text, kNotMonochrome);
          break;
        }
        case RefusedSilently:
          EXPECT_FALSE(opened);
          EXPECT_TRUE(doc.IsEmpty());
          EXPECT_TRUE(messages.empty());
          break;
      }
      if (!messages.empty() && messages[0].text != kNotMonochrome) std::printf("  %-24s %s\n", f.path, messages[0].text.c_str());
      ++tally[f.outcome];
    }
    EXPECT_EQ(global_memory::LiveBlockCount(), liveBefore) << "blocks left allocated";
  }
  std::printf("  kept %d, not monochrome %d, refused with a reason %d, refused silently %d\n", tally[Kept],
              tally[RefusedNotMonochrome], tally[RefusedWithReason], tally[RefusedSilently]);
}

}  // namespace
