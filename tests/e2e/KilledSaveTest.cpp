// A save killed midway (SIGKILL of the program) into a folder that holds no
// recent file leaves its hidden, partly written new file; the next start of
// the program finds it through the note the save made and removes it.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/ViewerFixture.h"
#include "framework/core/ReplacementTemporaries.h"
#include "support/DibBuilder.h"

using std::chrono::seconds;

namespace {

// The new files of saves in the folder.
int Temporaries(const std::filesystem::path& folder) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (OwnerOfTemporaryName(entry.path().filename().string()) != 0) ++count;
  }
  return count;
}

}  // namespace

TEST_F(ViewerOnXvfb, ASaveKilledMidwayLeavesNothingBehindOnceTheProgramStartsAgain) {
  // 8 MB of pixels: a save long enough to be caught while it writes.
  const Bytes big = DibBuilder::Info(8192, 8192, 1).SetPixel(0, 0, 1).BuildFile();
  const std::string picture = WriteScratchFile("big.bmp", big);
  const std::filesystem::path folder = session().scratch() / "saved elsewhere";
  std::filesystem::create_directory(folder);
  const std::string target = (folder / "copy.bmp").string();

  // The kill may come after the save has ended; then it is tried again.
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    std::filesystem::remove(target);
    ViewerDriver viewer(session(), {picture});
    const std::string main = viewer.WaitForWindow("^big.bmp - Vistrel$", seconds(30));
    ASSERT_FALSE(main.empty()) << viewer.Output();
    const std::optional<WindowGeometry> g = viewer.Geometry(main);
    ASSERT_TRUE(g);
    viewer.ClickAt(g->x + g->width / 2, g->y + g->height / 2);
    viewer.Keys({"alt+f", "a"});
    ASSERT_FALSE(viewer.WaitForWindow("^Save As", seconds(10)).empty()) << "no Save As dialog: " << viewer.Output();
    viewer.Type(target);
    viewer.Keys({"Return"});
    // The new file shows up as soon as the save starts writing.
    const auto limit = std::chrono::steady_clock::now() + seconds(30);
    while (Temporaries(folder) == 0 && !std::filesystem::exists(target) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(viewer.process().pid(), SIGKILL);
    ASSERT_TRUE(viewer.process().WaitFor(seconds(10)));
    caught = Temporaries(folder) > 0;
  }
  ASSERT_TRUE(caught) << "every save ended before the kill";

  ViewerDriver next(session(), {});
  ASSERT_FALSE(next.WaitForWindow("^Untitled - Vistrel$", seconds(30)).empty()) << next.Output();
  EXPECT_TRUE(PollUntil([&] { return Temporaries(folder) == 0; }, seconds(20)))
      << "the new file of the killed save is still there";
  EXPECT_TRUE(next.process().Running());
}
