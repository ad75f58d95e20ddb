// Every file of the public BMP test suite: each is kept and reduces cleanly at
// all eight zoom texts, or is refused with a message, also when it is no "BM"
// file at all. The two-colour files and the one that is no .bmp file have
// their outcome named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DocumentFixture.h"
#include "bench/reference/LiteralReduction.h"
#include "document/GreyReduction.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotMonochrome = "Only monochrome bitmaps are supported";
constexpr const char* kKept = "kept";

const double kZoomFactors[] = {100.0 / 100, 100.0 / 90, 100.0 / 85, 100.0 / 75,
                               100.0 / 65,  100.0 / 50, 100.0 / 35, 100.0 / 25};

// The files whose colour count is 2 or whose pixels are 1 bit, and what
// becomes of them: kept, the monochrome message, or the reason shown.
const std::map<std::string, std::string> kTwoColourFiles = {
    {"g/pal1.bmp", kKept},
    {"g/pal1bg.bmp", kKept},
    {"g/pal1wb.bmp", kKept},
    {"b/badbitssize.bmp", kKept},   // biSizeImage is not read for uncompressed rows
    {"b/baddens1.bmp", kKept},      // nor the resolution
    {"b/baddens2.bmp", kKept},
    {"b/badfilesize.bmp", kKept},   // nor bfSize
    {"b/badplanes.bmp", kKept},     // nor biPlanes
    {"q/pal1p1.bmp", kNotMonochrome},  // one colour
    // 66 bytes is no header size: read with the core layout, its count is 0.
    {"b/badheadersize.bmp", kNotMonochrome},
    {"q/pal1huffmsb.bmp", "its pixels are stored compressed, in a form this program does not read"},
    {"b/badbitcount.bmp", "the file is damaged (its number of bits per pixel is not valid)"},
    {"b/badwidth.bmp", "the file is damaged (its width is negative)"},
    {"b/shortfile.bmp", "the file is damaged (its pixel rows are incomplete)"},
    {"x/ba-bm.bmp", "it is not a BMP picture"},  // an OS/2 bitmap array, "BA"
};

class BmpSuiteTest : public DocumentTest {};

TEST_F(BmpSuiteTest, EveryFileIsKeptAndReducedOrRefusedWithAMessage) {
  const fs::path suite = VISTREL_BMPSUITE_DIR;
  if (!fs::is_directory(suite / "g")) {
    GTEST_SKIP() << "the BMP test suite is not at " << suite << " (expected g/, q/, b/ and x/ there)";
  }
  std::vector<fs::path> files;
  for (const char* folder : {"g", "q", "b", "x"}) {
    if (!fs::is_directory(suite / folder)) continue;
    for (const auto& entry : fs::directory_iterator(suite / folder))
      if (entry.path().extension() == ".bmp") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  std::size_t named = 0;
  for (const fs::path& file : files) {
    const std::string key = file.parent_path().filename().string() + "/" + file.filename().string();
    SCOPED_TRACE(key);
    messages.clear();
    const BOOL kept = doc.OnOpenDocument(file.c_str());
    std::string outcome;
    if (kept) {
      outcome = kKept;
      EXPECT_TRUE(messages.empty());
      const Bytes source = BlockBytes(doc.Source());
      BITMAPINFOHEADER info;
      ASSERT_GE(source.size(), 48u);
      std::memcpy(&info, source.data(), sizeof info);
      EXPECT_EQ(info.biSize, 40u);
      EXPECT_EQ(info.biBitCount, 1);
      ASSERT_GT(info.biWidth, 0);
      ASSERT_GT(info.biHeight, 0);
      EXPECT_GE(source.size(), 48 + (std::size_t(info.biWidth) + 31) / 32 * 4 * std::size_t(info.biHeight));
      for (double f : kZoomFactors) {
        doc.ReduceImage(f);
        ASSERT_NE(doc.Reduced(), nullptr) << "f = " << f;
        EXPECT_EQ(BlockBytes(doc.Reduced()), LiteralReduction(source, f)) << "f = " << f;
      }
    } else {
      EXPECT_EQ(StateOf(doc), DocState::Empty);
      if (messages.empty()) {
        ADD_FAILURE() << "refused without a word";
        outcome = "silent";
      } else {
        ASSERT_EQ(messages.size(), 1u);
        const std::string prefix = "\"" + file.filename().string() + "\" cannot be shown: ";
        if (messages[0].text == kNotMonochrome) {
          outcome = kNotMonochrome;
        } else {
          ASSERT_EQ(messages[0].text.rfind(prefix, 0), 0u) << messages[0].text;
          ASSERT_EQ(messages[0].text.back(), '.');
          outcome = messages[0].text.substr(prefix.size(), messages[0].text.size() - prefix.size() - 1);
        }
      }
    }
    const auto expected = kTwoColourFiles.find(key);
    if (expected != kTwoColourFiles.end()) {
      ++named;
      EXPECT_EQ(outcome, expected->second);
    }
    doc.DeleteContents();
  }
  EXPECT_EQ(named, kTwoColourFiles.size()) << "some named files are missing from the suite";
}

}  // namespace
