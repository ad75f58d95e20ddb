// Typing zoom texts into the real window and reading the view back from the
// screen, pixel for pixel against the reference reduction.
#include "e2e/ViewerFixture.h"

namespace {

using std::chrono::milliseconds;

// Long enough for the program to take a click and a repaint that should
// change nothing; the steps that change the view are polled instead.
constexpr milliseconds kSettle(400);

struct ZoomStep {
  const char* text;
  bool changesView;  // false: the view keeps what the step before left
};

}  // namespace

TEST_F(ViewerOnXvfb, OpenedPictureSitsAtTheTopLeftAndEachZoomTextShowsItsReduction) {
  const std::string path = WriteScratchFile("pattern.bmp", PatternFile());
  const MonochromeBmp bmp(PatternFile());
  ViewerDriver viewer(session(), {path});
  const std::string main = viewer.MainWindow();
  ASSERT_FALSE(main.empty()) << "no main window; program output:\n" << viewer.Output();
  EXPECT_EQ(viewer.WindowTitle(main), "pattern.bmp - Vistrel");

  std::string why;
  ASSERT_TRUE(viewer.FindView(bmp.AsOpened(), &why)) << why;
  // The view starts at the window's left edge, right below the toolbar, and
  // the picture at the view's top-left corner, in its own two colours.
  const std::optional<WindowGeometry> window = viewer.Geometry(main);
  ASSERT_TRUE(window);
  EXPECT_EQ(viewer.view().left, window->x);
  EXPECT_EQ(viewer.view().right, window->x + window->width);
  EXPECT_NE(viewer.Shot().at(viewer.view().right - 1, viewer.view().top - 1), viewer.background())
      << "the row above the picture should be the toolbar's, not the view's";
  EXPECT_VIEW_SHOWS(viewer, bmp.AsOpened(), "just opened");

  // "50%" picked from the list changes nothing while the box keeps the focus;
  // the click into the view applies it.
  ASSERT_TRUE(viewer.ChooseFromZoomList(5, &why)) << why;
  SleepFor(kSettle);
  EXPECT_EQ(viewer.CompareNow(bmp.AsOpened()).count, 0) << "applied before the box lost the focus";
  viewer.ClickIntoView();
  EXPECT_VIEW_SHOWS(viewer, *bmp.AsReduced("50%"), "50% from the list");

  // The list's texts, typed texts, and texts that change nothing or empty the view.
  const ZoomStep steps[] = {
      {"200%", false}, {"25%", true}, {"33%", true},  {"abc", true},
      {"35%", true},  {"-50%", false}, {"65%", true}, {"50.5%", true}, {"100%", true},
  };
  ScreenImage shown = *bmp.AsReduced("50%");
  for (const ZoomStep& step : steps) {
    SCOPED_TRACE(std::string("zoom text \"") + step.text + "\"");
    ASSERT_TRUE(viewer.ApplyZoomText(step.text, &why)) << why;
    const std::optional<ScreenImage> reduced = bmp.AsReduced(step.text);
    ASSERT_EQ(reduced.has_value(), step.changesView);
    if (reduced) {
      shown = *reduced;
    } else {
      SleepFor(kSettle);
    }
    EXPECT_VIEW_SHOWS(viewer, shown, step.text);
  }
  EXPECT_TRUE(viewer.process().Running());
}
