// The viewer on Qt's Wayland platform under a real compositor (weston), as a
// GNOME session on Wayland runs it: the picture shown one to one in device
// pixels, also where the output has two device pixels per unit, the zoom box
// applying its text when it loses the focus to a click into the view, and a
// second start handing its file to the running window. Only the compositor's
// output is read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "e2e/ExpectedView.h"
#include "e2e/ViewerDriver.h"
#include "e2e/ViewerProcess.h"
#include "e2e/WestonSession.h"
#include "support/DibBuilder.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Noise in two colours that are neither black nor white, so that the opened
// picture, its grey reduction and the view's background tell apart, and that
// any 16 × 16 block of it shows in one place only; `seed` makes another.
std::vector<unsigned char> NoiseFile(int width, int height, COLORREF colour0, COLORREF colour1, std::uint32_t seed) {
  DibBuilder picture = DibBuilder::Info(width, height, 1);
  picture.Colors({colour0, colour1});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t h = (std::uint32_t(x) * 73856093u) ^ (std::uint32_t(y) * 19349663u) ^ seed;
      h ^= h >> 13;
      h *= 0x5bd1e995u;
      if ((h >> 15) & 1) picture.SetPixel(x, y, 1);
    }
  }
  return picture.BuildFile();
}

// VISTREL_E2E_SHOTS=DIR keeps the output of each failed search or comparison
// there, as wayland-failed-N.ppm.
void KeepFailedShot(const ScreenImage& shot) {
  static int count = 0;
  const char* dir = std::getenv("VISTREL_E2E_SHOTS");
  if (dir && *dir && !shot.empty())
    WritePpm(shot, std::string(dir) + "/wayland-failed-" + std::to_string(++count) + ".ppm");
}

// The viewer started on a compositor, seen through its output.
class WaylandViewer {
 public:
  WaylandViewer(const WestonSession& session, const std::vector<std::string>& args)
      : session_(session), viewer_(session.scratch(), session.ClientEnvironment(), args) {}

  ChildProcess& process() { return viewer_.process(); }
  std::string Output() const { return viewer_.Output(); }

  // Waits until `picture` shows one to one on the output and takes its place
  // as the view's top-left corner; the view reaches right and down as far as
  // the background seen right of the picture.
  bool FindView(const ScreenImage& picture, std::string* why) {
    ScreenImage shot;
    std::optional<std::pair<int, int>> origin;
    PollUntil(
        [&] {
          session_.ParkPointer();
          shot = session_.Shot();
          origin = shot.empty() ? std::nullopt : LocatePicture(shot, picture);
          return origin.has_value();
        },
        seconds(40), milliseconds(100));
    if (!origin) {
      KeepFailedShot(shot);
      *why = "the picture is nowhere on the output at one to one; the program said:\n" + Output();
      return false;
    }
    const auto [left, top] = *origin;
    const int stripX = left + picture.width + 2;
    if (stripX >= shot.width || left < 1 || top < 1) {
      *why = "the picture leaves no room to measure the view by";
      return false;
    }
    background_ = shot.at(stripX, top);
    int right = stripX, bottom = top;
    while (right < shot.width && shot.at(right, top) == background_) ++right;
    while (bottom < shot.height && shot.at(stripX, bottom) == background_) ++bottom;
    view_ = ScreenRect{left, top, right, bottom};
    // The picture's corner is the view's: the toolbar above it, the window's
    // edge left of it, not more of the view's background.
    if (shot.at(left + picture.width / 2, top - 1) == background_ ||
        shot.at(left - 1, top + picture.height / 2) == background_) {
      *why = "the picture does not sit at the view's top-left corner";
      return false;
    }
    return true;
  }

  const ScreenRect& view() const { return view_; }

  // Polls until the view shows `picture` at its top left on its background.
  bool WaitForView(const ScreenImage& picture, Mismatch* last) const {
    ScreenImage shot;
    const bool shown = PollUntil(
        [&] {
          shot = session_.Shot();
          if (shot.empty()) return false;
          *last = CompareView(shot, view_, {view_.left, view_.top}, picture, background_);
          return last->count == 0;
        },
        seconds(20), milliseconds(100));
    if (!shown) KeepFailedShot(shot);
    return shown;
  }

  // A click into the zoom box's edit field, select all, `text` typed, then a
  // click into the view, which takes the focus and makes the box apply it.
  bool ApplyZoomText(const std::string& text, std::string* why) {
    const std::optional<std::pair<int, int>> field = FindZoomEditField(session_.Shot());
    if (!field) {
      *why = "no zoom box edit field on the toolbar above the view";
      return false;
    }
    session_.ClickAt(field->first, field->second);
    session_.Keys({"ctrl+a"});
    session_.Type(text);
    // Well inside the view: near the window's edges the frame's resize grips lie.
    session_.ClickAt(view_.left + view_.width() * 3 / 4, view_.top + view_.height() * 3 / 4);
    session_.ParkPointer();
    return true;
  }

 private:
  // The middle of the zoom box's edit field: the lowest stretch of white
  // closed on both sides, of an edit field's width, in the rows just above
  // the view (the toolbar's).
  std::optional<std::pair<int, int>> FindZoomEditField(const ScreenImage& shot) const {
    if (shot.empty()) return std::nullopt;
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    const int scale = session_.scale();
    const int minWidth = 40 * scale, maxWidth = 200 * scale;
    int lastRow = -1, firstRow = -1, centre = -1;
    for (int y = view_.top - 1; y >= 0 && y >= view_.top - 60 * scale; --y) {
      int found = -1;
      for (int x = std::max(1, view_.left); x < view_.right && found < 0;) {
        if (shot.at(x, y) != kWhite || shot.at(x - 1, y) == kWhite) {
          ++x;
          continue;
        }
        int end = x;
        while (end < view_.right && shot.at(end, y) == kWhite) ++end;
        if (end < view_.right && end - x >= minWidth && end - x <= maxWidth) found = (x + end) / 2;
        x = end;
      }
      if (found >= 0 && (centre < 0 || std::abs(found - centre) <= 2)) {
        if (lastRow < 0) lastRow = y, centre = found;
        firstRow = y;
      } else if (lastRow >= 0) {
        break;
      }
    }
    if (lastRow < 0) return std::nullopt;
    return std::make_pair(centre, (firstRow + lastRow) / 2);
  }

  const WestonSession& session_;
  ViewerProcess viewer_;
  ScreenRect view_;
  std::uint32_t background_ = 0;
};

struct CompositorKind {
  const char* name;
  WestonSession::Backend backend;
  int width, height;  // of the output, in the compositor's units
  int scale;          // device pixels per unit
};

class ViewerOnWayland : public ::testing::TestWithParam<CompositorKind> {
 protected:
  void SetUp() override {
    const CompositorKind& kind = GetParam();
    const std::string missing = WestonSession::MissingTools(kind.backend);
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing << " (scripts/setup.sh installs them)";
    if (!std::filesystem::exists(ViewerProgram())) GTEST_SKIP() << "the program " << ViewerProgram() << " is not built";
    try {
      session_ = std::make_unique<WestonSession>(kind.backend, kind.width, kind.height, kind.scale);
    } catch (const CompositorDidNotStart& error) {
      GTEST_SKIP() << "the compositor cannot start here: " << error.what();
    }
  }

  std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = (session_->scratch() / name).string();
    if (!WriteFileBytes(path, bytes)) ADD_FAILURE() << "cannot write " << path;
    return path;
  }

  std::unique_ptr<WestonSession> session_;
};

constexpr COLORREF kNavy = 0x00800000;        // (0, 0, 128)
constexpr COLORREF kPaleYellow = 0x00A0FFFF;  // (255, 255, 160)
constexpr COLORREF kDarkGreen = 0x00006400;   // (0, 100, 0)
constexpr COLORREF kPink = 0x00DCC8FF;        // (255, 200, 220)

#define EXPECT_OUTPUT_SHOWS(viewer, picture, what)                                                      \
  do {                                                                                                  \
    Mismatch mismatch_;                                                                                 \
    EXPECT_TRUE((viewer).WaitForView((picture), &mismatch_)) << (what) << ": " << mismatch_.Describe(); \
  } while (0)

}  // namespace

// Inside Xvfb the pointer and the keyboard reach the window; headless there
// is no input, so no zoom, and the output is read through the compositor's
// screenshot protocol. At scale 2 a picture drawn in the compositor's units
// would cover 2 × 2 device pixels per pixel of the file, and no block of it
// would be found.
INSTANTIATE_TEST_SUITE_P(
    Compositors, ViewerOnWayland,
    ::testing::Values(CompositorKind{"InsideXvfb", WestonSession::Backend::InsideXvfb, 1024, 768, 1},
                      CompositorKind{"InsideXvfbAtScale2", WestonSession::Backend::InsideXvfb, 800, 600, 2},
                      CompositorKind{"HeadlessAtScale2", WestonSession::Backend::Headless, 800, 600, 2}),
    [](const ::testing::TestParamInfo<CompositorKind>& info) { return info.param.name; });

TEST_P(ViewerOnWayland, ShowsThePictureOneToOneAppliesTheZoomOnFocusLossAndTakesAHandedFile) {
  const std::vector<unsigned char> firstFile = NoiseFile(300, 200, kNavy, kPaleYellow, 0);
  const std::vector<unsigned char> secondFile = NoiseFile(220, 140, kDarkGreen, kPink, 0x9E3779B9u);
  const MonochromeBmp first(firstFile), second(secondFile);
  const std::string firstPath = WriteFile("first.bmp", firstFile);
  const std::string secondPath = WriteFile("second.bmp", secondFile);

  WaylandViewer viewer(*session_, {firstPath});
  std::string why;
  ASSERT_TRUE(viewer.FindView(first.AsOpened(), &why)) << why;
  EXPECT_OUTPUT_SHOWS(viewer, first.AsOpened(), "just opened");

  if (session_->HasInput()) {
    ASSERT_TRUE(viewer.ApplyZoomText("50%", &why)) << why;
    EXPECT_OUTPUT_SHOWS(viewer, *first.AsReduced("50%"), "50% applied by the click into the view");
  }

  // `vistrel FILE` while the window runs ends with status 0, having handed
  // the file over.
  WaylandViewer handing(*session_, {secondPath});
  const std::optional<int> status = handing.process().WaitFor(seconds(30));
  ASSERT_TRUE(status) << "the second start goes on running";
  EXPECT_EQ(*status, 0) << handing.Output();
  // Opening drops any reduction: the handed picture shows one to one, and
  // nothing of the picture before is left around it.
  EXPECT_OUTPUT_SHOWS(viewer, second.AsOpened(), "the handed file");
  EXPECT_TRUE(viewer.process().Running()) << viewer.Output();
}
