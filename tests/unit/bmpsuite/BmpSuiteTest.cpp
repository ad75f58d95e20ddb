// Every file of the public BMP test suite opened as File Open opens it, with
// the outcome written out per file: kept and shown, refused with the
// monochrome message, or refused with a message that names the file and says
// why (also when it is not a .bmp file at all).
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

#include "tests/support/reference/LiteralReduction.h"
#include "document/GreyReduction.h"
#include "framework/core/File.h"
#include "support/BmpSuiteFiles.h"
#include "support/DibBuilder.h"
#include "unit/faults/DocumentProbe.h"

namespace fs = std::filesystem;

namespace {

using bmp_suite::OutcomeName;
using Outcome = bmp_suite::Outcome;
using SuiteFile = bmp_suite::File;
using enum bmp_suite::Outcome;
constexpr const auto& kSuite = bmp_suite::kFiles;

constexpr const char* kNotMonochrome = "Only monochrome bitmaps are supported";

fs::path SuiteFolder() { return fs::path(VISTREL_BMPSUITE_DIR); }

// The suite is part of the sources: a missing folder is a fault of the tree.
#define ASSERT_SUITE_PRESENT() \
  ASSERT_TRUE(fs::is_directory(SuiteFolder() / "g")) << "the BMP test suite is not at " << SuiteFolder()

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
  ASSERT_SUITE_PRESENT();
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
  ASSERT_SUITE_PRESENT();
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
