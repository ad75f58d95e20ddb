// What a run leaves for the next: the recent-file list in the settings store.
#include "e2e/ViewerFixture.h"
#include "support/DibBuilder.h"

#include <signal.h>

using std::chrono::seconds;

namespace {

// A new run without a file opens the File menu's first recent entry (key 1);
// the main window must then show `title` and the picture.
void ExpectFirstRecentEntryOpens(const XSession& session, const std::string& title,
                                 const std::vector<unsigned char>& file) {
  ViewerDriver next(session, {});
  const std::string untitled = next.WaitForWindow("^Untitled - Vistrel$", seconds(20));
  ASSERT_FALSE(untitled.empty()) << next.Output();
  const std::optional<WindowGeometry> g = next.Geometry(untitled);
  ASSERT_TRUE(g);
  next.ClickAt(g->x + g->width / 2, g->y + g->height / 2);
  next.Keys({"alt+f", "1"});
  ASSERT_TRUE(next.WaitForNoWindow("^Untitled - Vistrel$", seconds(10)))
      << "the first recent entry opened nothing: " << next.Output();
  const std::string main = next.MainWindow();
  ASSERT_FALSE(main.empty()) << next.Output();
  EXPECT_EQ(next.WindowTitle(main), title);
  std::string why;
  EXPECT_TRUE(next.FindView(MonochromeBmp(file).AsOpened(), &why)) << why;
}

}  // namespace

TEST_F(ViewerOnXvfb, RecentFileSurvivesARestart) {
  const std::string path = WriteScratchFile("recent.bmp", PatternFile());
  {
    ViewerDriver first(session(), {path});
    ASSERT_FALSE(first.MainWindow().empty()) << first.Output();
    std::string why;
    ASSERT_TRUE(first.FindView(MonochromeBmp(PatternFile()).AsOpened(), &why)) << why;
    first.ClickIntoView();
    first.Keys({"alt+f", "x"});
    const std::optional<int> status = first.process().WaitFor(seconds(20));
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0);
  }
  ExpectFirstRecentEntryOpens(session(), "recent.bmp - Vistrel", PatternFile());
}

TEST_F(ViewerOnXvfb, RecentFileSurvivesAKill) {
  const std::string path = WriteScratchFile("killed.bmp", PatternFile());
  {
    ViewerDriver first(session(), {path});
    ASSERT_FALSE(first.MainWindow().empty()) << first.Output();
    std::string why;
    ASSERT_TRUE(first.FindView(MonochromeBmp(PatternFile()).AsOpened(), &why)) << why;
    ASSERT_EQ(kill(first.process().pid(), SIGKILL), 0);
    const std::optional<int> status = first.process().WaitFor(seconds(10));
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 128 + SIGKILL);
  }
  ExpectFirstRecentEntryOpens(session(), "killed.bmp - Vistrel", PatternFile());
}

// Linux file names are bytes: these are no UTF-8. The title shows each such
// byte as U+FFFD; the stored entry must still name the file itself.
TEST_F(ViewerOnXvfb, NameThatIsNoUtf8OpensFromTheCommandLineAndAgainFromTheRecentList) {
  const std::string name = "caf\xe9 \xff\xfe.bmp";
  const std::string shown = "caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd.bmp - Vistrel";
  const std::string path = WriteScratchFile(name, PatternFile());
  {
    ViewerDriver first(session(), {path});
    const std::string main = first.MainWindow();
    ASSERT_FALSE(main.empty()) << first.Output();
    EXPECT_EQ(first.WindowTitle(main), shown);
    std::string why;
    ASSERT_TRUE(first.FindView(MonochromeBmp(PatternFile()).AsOpened(), &why)) << why;
    first.ClickIntoView();
    first.Keys({"alt+f", "x"});
    const std::optional<int> status = first.process().WaitFor(seconds(20));
    ASSERT_TRUE(status);
    ASSERT_EQ(*status, 0);
  }
  ExpectFirstRecentEntryOpens(session(), shown, PatternFile());
}
