// Starting the program with a file while its window runs, as a file manager
// does on a double-click: the running window opens the file (or shows why it
// will not) and comes to the front, and the new start ends with status 0,
// also after the running window was killed and when two start together.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "e2e/ViewerFixture.h"
#include "framework/core/LocalOpenRequestEndpoint.h"
#include "framework/core/StartLock.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The main windows of every program on the display.
std::vector<std::string> MainWindowsOnTheDisplay(const XSession& session) {
  std::vector<std::string> ids;
  std::string lines = session.Xdotool({"search", "--onlyvisible", "--name", " - Vistrel$"});
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    const std::string line = lines.substr(start, end - start);
    if (!line.empty()) ids.push_back(line);
    start = end == std::string::npos ? lines.size() : end + 1;
  }
  return ids;
}

// The endpoints left in the session's runtime folder.
int EndpointsInRuntimeFolder(const XSession& session) {
  int n = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(session.scratch() / "runtime" / "vistrel", error))
    if (entry.path().filename().string().rfind("open-", 0) == 0 && entry.path().extension() != ".lock") ++n;
  return n;
}

// Where the window is in the stacking order of the screen's top-level windows
// (a higher number is nearer the front); -1 when it is not there.
int StackingPlace(const XSession& session, const std::string& decimalId) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx ", std::stoul(decimalId));
  // xwininfo lists the children front to back: count the lines below.
  const std::string tree = session.Run({"xwininfo", "-root", "-children"});
  const std::size_t at = tree.find(hex);
  if (at == std::string::npos) return -1;
  return int(std::count(tree.begin() + std::ptrdiff_t(at), tree.end(), '\n'));
}

// Waits for the window of a start without a file and clicks it, so that it
// lies over the others with the focus; empty when it did not come or took no
// focus.
std::string FocusedUntitledWindow(const XSession& session, ViewerDriver& other) {
  const std::string id = other.WaitForWindow("^Untitled - Vistrel$", seconds(20));
  if (id.empty()) return id;
  const std::optional<WindowGeometry> g = other.Geometry(id);
  if (!g) return {};
  other.ClickAt(g->x + g->width / 2, g->y + g->height / 2);
  if (!PollUntil([&] { return session.Xdotool({"getwindowfocus"}) == id + "\n"; }, seconds(5))) return {};
  return id;
}

}  // namespace

TEST_F(ViewerOnXvfb, ASecondStartHandsItsFileToTheRunningWindow) {
  const std::string first = WriteScratchFile("running.bmp", PatternFile());
  // Named relative to the second start's working folder, with bytes that are
  // not UTF-8: the running window gets the same file by its absolute path.
  const std::string handedName = "hand\xff" "ed over.bmp";
  WriteScratchFile(handedName, SamplePageFile());
  const std::string colour = WriteScratchFile("handed-colour.bmp", ColourFile());

  ViewerDriver viewer(session(), {first});
  const std::string main = viewer.MainWindow();
  ASSERT_FALSE(main.empty()) << viewer.Output();
  std::string why;
  ASSERT_TRUE(viewer.FindView(MonochromeBmp(PatternFile()).AsOpened(), &why)) << why;

  // Without a file a start opens a window of its own, as always; it lies over
  // the first and takes the focus.
  ViewerDriver other(session(), {});
  const std::string otherMain = FocusedUntitledWindow(session(), other);
  ASSERT_FALSE(otherMain.empty()) << other.Output();
  ASSERT_GT(StackingPlace(session(), otherMain), StackingPlace(session(), main));

  ViewerDriver second(session(), {handedName}, session().scratch().string());
  const std::optional<int> status = second.process().WaitFor(seconds(20));
  ASSERT_TRUE(status) << "the second start goes on running";
  EXPECT_EQ(*status, 0) << second.Output();
  EXPECT_FALSE(viewer.WaitForWindow("^hand.*ed over\\.bmp - Vistrel$", seconds(10)).empty())
      << "the running window does not show the handed file";
  // Raised over the other window and activated (with no window manager here,
  // the focus shows it); so its view is seen again.
  EXPECT_TRUE(PollUntil([&] { return StackingPlace(session(), main) > StackingPlace(session(), otherMain); },
                        seconds(5)))
      << "the running window was not raised";
  EXPECT_TRUE(PollUntil([&] { return session().Xdotool({"getwindowfocus"}) == main + "\n"; }, seconds(5)))
      << "the running window did not take the focus";
  EXPECT_VIEW_SHOWS(viewer, MonochromeBmp(SamplePageFile()).AsOpened(), "the handed file in the running window");
  // No window of the start that handed its file over.
  std::vector<std::string> windows = MainWindowsOnTheDisplay(session());
  std::sort(windows.begin(), windows.end());
  std::vector<std::string> expected = {main, otherMain};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(windows, expected);

  // A file the running window refuses: the message is shown there.
  ViewerDriver third(session(), {colour});
  const std::optional<int> thirdStatus = third.process().WaitFor(seconds(20));
  ASSERT_TRUE(thirdStatus);
  EXPECT_EQ(*thirdStatus, 0);
  const std::string box = viewer.WaitForWindow("^Vistrel$", seconds(10));
  ASSERT_FALSE(box.empty()) << "the running window shows no message for the refused file";
  const std::optional<WindowGeometry> g = viewer.Geometry(box);
  ASSERT_TRUE(g);
  viewer.ClickAt(g->x + g->width / 2, g->y + 5);
  viewer.Keys({"Return"});
  EXPECT_TRUE(viewer.WaitForNoWindow("^Vistrel$", seconds(10)));
  EXPECT_TRUE(viewer.process().Running());
  EXPECT_EQ(MainWindowsOnTheDisplay(session()).size(), 2u);
}

TEST_F(ViewerOnXvfb, AStartAfterTheRunningWindowWasKilledOpensItsOwnWindow) {
  const std::string killedFile = WriteScratchFile("killed.bmp", PatternFile());
  const std::string nextFile = WriteScratchFile("after-kill.bmp", PatternFile());
  const std::string lastFile = WriteScratchFile("to-the-new-window.bmp", SamplePageFile());
  {
    ViewerDriver killed(session(), {killedFile});
    ASSERT_FALSE(killed.MainWindow().empty()) << killed.Output();
    ::kill(killed.process().pid(), SIGKILL);
    ASSERT_TRUE(killed.process().WaitFor(seconds(10)));
  }
  ASSERT_EQ(EndpointsInRuntimeFolder(session()), 1) << "the killed window should have left its endpoint behind";

  ViewerDriver next(session(), {nextFile});
  EXPECT_FALSE(next.WaitForWindow("^after-kill.bmp - Vistrel$", seconds(20)).empty())
      << "the name the killed window left blocks the start\n"
      << next.Output();
  ASSERT_TRUE(next.process().Running());
  // And the new window serves the starts after it.
  ViewerDriver last(session(), {lastFile});
  const std::optional<int> status = last.process().WaitFor(seconds(20));
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  EXPECT_FALSE(next.WaitForWindow("^to-the-new-window.bmp - Vistrel$", seconds(10)).empty());
}

TEST_F(ViewerOnXvfb, TwoStartsAtTheSameMomentShowBothFilesInOneWindow) {
  const std::string fileA = WriteScratchFile("together-a.bmp", PatternFile());
  const std::string fileB = WriteScratchFile("together-b.bmp", SamplePageFile());
  ViewerDriver a(session(), {fileA});
  ViewerDriver b(session(), {fileB});
  std::optional<int> statusA, statusB;
  PollUntil(
      [&] {
        statusA = a.process().WaitFor(milliseconds(0));
        statusB = b.process().WaitFor(milliseconds(0));
        return statusA || statusB;
      },
      seconds(20));
  ASSERT_NE(statusA.has_value(), statusB.has_value()) << "one start hands over and one window runs\nA: "
                                                      << a.Output() << "\nB: " << b.Output();
  ViewerDriver& running = statusA ? b : a;
  EXPECT_EQ(statusA ? *statusA : *statusB, 0);
  // The running window opened its own file, then the one handed to it.
  const std::string handed = statusA ? "together-a.bmp" : "together-b.bmp";
  EXPECT_FALSE(running.WaitForWindow("^" + handed + " - Vistrel$", seconds(10)).empty())
      << "the handed file was lost";
  SleepFor(milliseconds(300));
  EXPECT_TRUE(running.process().Running());
  EXPECT_EQ(MainWindowsOnTheDisplay(session()).size(), 1u);
}

namespace {

// The recent-file entries the settings hold now, newest first.
std::vector<std::string> RecentFilesInTheSettings(const XSession& session) {
  std::ifstream in(session.scratch() / "config" / "vistrel" / "vistrel.conf");
  std::vector<std::string> files;
  for (std::string line; std::getline(in, line);) {
    for (int i = 1; i <= 4; ++i) {
      const std::string key = "File" + std::to_string(i) + "=";
      if (line.rfind(key, 0) == 0) {
        if (files.size() < std::size_t(i)) files.resize(std::size_t(i));
        files[std::size_t(i - 1)] = line.substr(key.size());
      }
    }
  }
  return files;
}

}  // namespace

TEST_F(ViewerOnXvfb, AFileHandedOverDuringFileOpenShowsTheDialogAtOnceAndTheUsersPickComesLast) {
  const std::string first = WriteScratchFile("before.bmp", PatternFile());
  const std::string handed = WriteScratchFile("handed-during-open.bmp", PatternFile());
  const std::string picked = WriteScratchFile("picked.bmp", SamplePageFile());

  ViewerDriver viewer(session(), {first});
  const std::string main = viewer.MainWindow();
  ASSERT_FALSE(main.empty()) << viewer.Output();
  viewer.ClickIntoView();
  viewer.Keys({"ctrl+o"});
  const std::string dialog = viewer.WaitForWindow("^Open", seconds(10));
  ASSERT_FALSE(dialog.empty()) << "Ctrl+O shows no Open dialog";

  // Another window over both, with the focus.
  ViewerDriver other(session(), {});
  const std::string otherMain = FocusedUntitledWindow(session(), other);
  ASSERT_FALSE(otherMain.empty()) << other.Output();
  ASSERT_GT(StackingPlace(session(), otherMain), StackingPlace(session(), dialog));

  ViewerDriver second(session(), {handed});
  const std::optional<int> status = second.process().WaitFor(seconds(20));
  ASSERT_TRUE(status) << "the second start goes on running";
  EXPECT_EQ(*status, 0) << second.Output();
  // The dialog comes to the front with its window while it is still open, so
  // the user sees where the file went.
  EXPECT_TRUE(PollUntil([&] { return StackingPlace(session(), dialog) > StackingPlace(session(), otherMain); },
                        seconds(10)))
      << "the Open dialog stayed behind the other window";
  EXPECT_TRUE(PollUntil([&] { return StackingPlace(session(), main) > StackingPlace(session(), otherMain); },
                        seconds(10)))
      << "the running window stayed behind the other window";
  ASSERT_TRUE(PollUntil([&] { return session().Xdotool({"getwindowfocus"}) == dialog + "\n"; }, seconds(10)))
      << "the Open dialog did not take the focus";

  // The user's pick: the window ends on it, and the handed file was opened
  // before it (the recent files, newest first; older ones may come from
  // earlier tests in the same session).
  viewer.Type(picked);
  viewer.Keys({"Return"});
  ASSERT_TRUE(viewer.WaitForNoWindow("^Open", seconds(10)));
  EXPECT_FALSE(viewer.WaitForWindow("^picked.bmp - Vistrel$", seconds(10)).empty());
  const std::vector<std::string> expected = {picked, handed, first};
  const auto newest = [&] {
    std::vector<std::string> files = RecentFilesInTheSettings(session());
    files.resize(std::min(files.size(), expected.size()));
    return files;
  };
  EXPECT_TRUE(PollUntil([&] { return newest() == expected; }, seconds(10)))
      << "recent files: " << ::testing::PrintToString(RecentFilesInTheSettings(session()));
  EXPECT_EQ(viewer.WindowTitle(main), "picked.bmp - Vistrel") << "the handed file was opened after the user's pick";
  EXPECT_VIEW_SHOWS(viewer, MonochromeBmp(SamplePageFile()).AsOpened(), "the user's pick");
}

TEST_F(ViewerOnXvfb, AStartBehindAStoppedStartOpensItsOwnWindowInTime) {
  const std::string file = WriteScratchFile("behind-a-stopped-start.bmp", PatternFile());
  // This test holds the start lock, as a start stopped (SIGSTOP) while it
  // decides would.
  const std::string folder = (session().scratch() / "runtime" / "vistrel").string();
  ASSERT_TRUE(UsablePrivateFolder(folder));
  StartLock held(folder + "/" + OpenRequestEndpointName(unsigned(::geteuid()), "xcb", session().display()) + ".lock");
  ASSERT_TRUE(held.Lock(SteadyClock::now() + seconds(10)));

  const auto before = SteadyClock::now();
  ViewerDriver viewer(session(), {file});
  EXPECT_FALSE(viewer.WaitForWindow("^behind-a-stopped-start.bmp - Vistrel$", seconds(60)).empty())
      << viewer.Output();
  const double waited = std::chrono::duration<double>(SteadyClock::now() - before).count();
  // The manual's at most 5 s of waiting, and a generous allowance for making
  // the window on a loaded machine; a wait for the lock of its own (10 s
  // before) shows well beyond.
  EXPECT_LT(waited, 9.0) << "the start waited " << waited << " s before it showed its window";
}
