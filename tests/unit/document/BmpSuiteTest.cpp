// Every file of the public BMP test suite: each is kept and reduces cleanly at
// all eight zoom texts, or is refused with a message (also when it is no "BM"
// file at all), with the outcome the suite table names for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DocumentFixture.h"
#include "tests/support/reference/LiteralReduction.h"
#include "document/GreyReduction.h"
#include "support/BmpSuiteFiles.h"
#include "support/ZoomTexts.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotMonochrome = "Only monochrome bitmaps are supported";
constexpr const char* kKept = "kept";

// What becomes of each file of the suite table: kept, the monochrome
// message, the reason shown, or no word at all.
std::map<std::string, std::string> SuiteOutcomes() {
  // Keyed by path, so a path listed twice would count once in the size compared at the end of the
  // test.
  std::map<std::string, std::string> outcomes;
  for (const bmp_suite::File& f : bmp_suite::kFiles) {
    switch (f.outcome) {
      case bmp_suite::Kept: outcomes[f.path] = kKept; break;
      case bmp_suite::RefusedNotMonochrome: outcomes[f.path] = kNotMonochrome; break;
      // A std::string must not be built from a null pointer, so a row without a reason gets a
      // placeholder.
      case bmp_suite::RefusedWithReason: outcomes[f.path] = f.reason ? f.reason : "?"; break;
      case bmp_suite::RefusedSilently: outcomes[f.path] = "silent"; break;
    }
  }
  return outcomes;
}
const std::map<std::string, std::string> kSuiteOutcomes = SuiteOutcomes();

class BmpSuiteTest : public DocumentTest {};

TEST_F(BmpSuiteTest, EveryFileIsKeptAndReducedOrRefusedWithAMessage) {
  const fs::path suite = VISTREL_BMPSUITE_DIR;
  ASSERT_TRUE(fs::is_directory(suite / "g")) << "the BMP test suite is not at " << suite;
  std::vector<fs::path> files;
  for (const char* folder : {"g", "q", "b", "x"}) {
    // Iterating a folder that does not exist would throw; only "g" is required above.
    if (!fs::is_directory(suite / folder)) continue;
    for (const auto& entry : fs::directory_iterator(suite / folder))
      if (entry.path().extension() == ".bmp") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes every run go through the files alike.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  std::size_t named = 0;
  for (const fs::path& file : files) {
    const std::string key = file.parent_path().filename().string() + "/" + file.filename().string();
    SCOPED_TRACE(key);
    // Each file is judged by its own messages alone, so those of the one before must go.
    messages.clear();
    const BOOL kept = doc.OnOpenDocument(file.c_str());
    std::string outcome;
    if (kept) {
      outcome = kKept;
      EXPECT_TRUE(messages.empty());
      const Bytes source = BlockBytes(doc.Source());
      BITMAPINFOHEADER info;
      // 48 bytes are the 40-byte header and two colour entries of 4; checking this first keeps the
      // copy below within the block.
      ASSERT_GE(source.size(), 48u);
      std::memcpy(&info, source.data(), sizeof info);
      EXPECT_EQ(info.biSize, 40u);
      EXPECT_EQ(info.biBitCount, 1);
      ASSERT_GT(info.biWidth, 0);
      ASSERT_GT(info.biHeight, 0);
      // A picture of 127 × 64 has rows of 158 / 32 * 4 = 16 bytes and so needs at least 48 + 1024
      // = 1072.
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
        // Compared before the prefix is looked for, because this message does not name the file.
        if (messages[0].text == kNotMonochrome) {
          outcome = kNotMonochrome;
        } else {
          // rfind from position 0 can only match at the start, which makes this a test for the
          // prefix.
          ASSERT_EQ(messages[0].text.rfind(prefix, 0), 0u) << messages[0].text;
          ASSERT_EQ(messages[0].text.back(), '.');
          // Cuts off the prefix and the final full stop. For a.bmp the prefix has 25 characters,
          // so a text of 35 ending in "too short." leaves 35 - 25 - 1 = 9, "too short".
          outcome = messages[0].text.substr(prefix.size(), messages[0].text.size() - prefix.size() - 1);
        }
      }
    }
    const auto expected = kSuiteOutcomes.find(key);
    // A file without a row in the table still goes through the checks above; it just has no
    // outcome to match.
    if (expected != kSuiteOutcomes.end()) {
      ++named;
      EXPECT_EQ(outcome, expected->second);
    }
    // The next file starts from an emptied document, so a refusal is not judged by the picture
    // kept before it.
    doc.DeleteContents();
  }
  // Catches rows whose file was never met in the folders, which the loop over the files cannot
  // notice.
  EXPECT_EQ(named, kSuiteOutcomes.size()) << "some named files are missing from the suite";
}

}  // namespace
