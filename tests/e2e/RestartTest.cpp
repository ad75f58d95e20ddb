// What a run leaves for the next: the recent-file list in the settings store.
#include "e2e/ViewerFixture.h"
#include "support/DibBuilder.h"

using std::chrono::seconds;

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
  // A new run without a file; the File menu's first recent entry (key 1) opens it again.
  ViewerDriver second(session(), {});
  const std::string main = second.WaitForWindow("^Untitled - Vistrel$", seconds(20));
  ASSERT_FALSE(main.empty()) << second.Output();
  const std::optional<WindowGeometry> g = second.Geometry(main);
  ASSERT_TRUE(g);
  second.ClickAt(g->x + g->width / 2, g->y + g->height / 2);
  second.Keys({"alt+f", "1"});
  EXPECT_FALSE(second.WaitForWindow("^recent.bmp - Vistrel$", seconds(10)).empty())
      << "the recent file was not kept, or its entry does not open it";
  std::string why;
  EXPECT_TRUE(second.FindView(MonochromeBmp(PatternFile()).AsOpened(), &why)) << why;
}
