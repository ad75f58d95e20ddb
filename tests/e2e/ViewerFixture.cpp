#include "e2e/ViewerFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/DibBuilder.h"

namespace {

// Colours of the pattern's two indexes, as COLORREF (red in the low byte).
constexpr COLORREF kNavy = 0x00800000;        // (0, 0, 128)
constexpr COLORREF kPaleYellow = 0x00A0FFFF;  // (255, 255, 160)

}  // namespace

void ViewerOnXvfb::SetUpTestSuite() {
  const std::string missing = XSession::MissingTools();
  if (!missing.empty()) {
    skipReason_ = "not installed: " + missing + " (scripts/setup.sh installs them)";
    return;
  }
  if (!std::filesystem::exists(ViewerProgram())) {
    skipReason_ = "the program " + ViewerProgram() + " is not built";
    return;
  }
  session_ = std::make_unique<XSession>(1024, 768);
}

void ViewerOnXvfb::TearDownTestSuite() { session_.reset(); }

void ViewerOnXvfb::SetUp() {
  if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  ASSERT_TRUE(session_) << "no X server";
}

std::string ViewerOnXvfb::WriteScratchFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = (session_->scratch() / name).string();
  if (!WriteFileBytes(path, bytes)) ADD_FAILURE() << "cannot write " << path;
  return path;
}

std::vector<unsigned char> ViewerOnXvfb::PatternFile() {
  constexpr int kWidth = 300, kHeight = 200;
  DibBuilder pattern = DibBuilder::Info(kWidth, kHeight, 1);
  pattern.Colors({kNavy, kPaleYellow});
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bool set;
      if (y < kHeight / 2) {
        std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        set = (h >> 15) & 1;
      } else {
        const int stripe = 1 + (y - kHeight / 2) / 25;  // 1, 2, 3, 4
        set = (x / stripe) % 2 == 0;
      }
      if (set) pattern.SetPixel(x, y, 1);
    }
  }
  return pattern.BuildFile();
}

std::vector<unsigned char> ViewerOnXvfb::ColourFile() {
  return DibBuilder::Info(16, 16, 24).Fill(0x3080C0).BuildFile();
}

std::vector<unsigned char> ViewerOnXvfb::SamplePageFile() {
  std::ifstream in(SourceDir() + "/samples/page.bmp", std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
