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

TEST_F(ViewerOnXvfb, FileOpenShowsTheSamplePageAndRefusesAColourPicture) {
  const std::string pattern = WriteScratchFile("first.bmp", PatternFile());
  const std::string page = WriteScratchFile("page.bmp", SamplePageFile());
  const std::string colour = WriteScratchFile("colour.bmp", ColourFile());
  const MonochromeBmp pageBmp(SamplePageFile());
  ViewerDriver viewer(session(), {pattern});
  ASSERT_FALSE(viewer.MainWindow().empty()) << viewer.Output();
  std::string why;
  ASSERT_TRUE(viewer.FindView(MonochromeBmp(PatternFile()).AsOpened(), &why)) << why;

  // Ctrl+O in the view, the path typed into the dialog's file name field.
  viewer.ClickIntoView();
  viewer.Keys({"ctrl+o"});
  ASSERT_FALSE(viewer.WaitForWindow("^Open", std::chrono::seconds(10)).empty()) << "Ctrl+O shows no Open dialog";
  viewer.Type(page);
  viewer.Keys({"Return"});
  ASSERT_TRUE(viewer.WaitForNoWindow("^Open", std::chrono::seconds(10)));
  ASSERT_FALSE(viewer.WaitForWindow("^page.bmp - Vistrel$", std::chrono::seconds(10)).empty());
  // Larger than the view: its top-left part, one to one.
  EXPECT_VIEW_SHOWS(viewer, pageBmp.AsOpened(), "page.bmp at its own size");
  // A larger window shows more of it: the view grows with the window.
  const std::string main = viewer.MainWindow();
  const std::optional<WindowGeometry> small = viewer.Geometry(main);
  ASSERT_TRUE(small);
  session().Xdotool({"windowsize", main, std::to_string(session().width()), std::to_string(session().height())});
  ASSERT_TRUE(PollUntil(
      [&] {
        const std::optional<WindowGeometry> g = viewer.Geometry(main);
        return g && g->width == session().width() && g->height == session().height();
      },
      std::chrono::seconds(10)));
  viewer.GrowView(session().width() - small->width, session().height() - small->height);
  EXPECT_VIEW_SHOWS(viewer, pageBmp.AsOpened(), "page.bmp in the larger window");
  for (const char* text : {"25%", "35%", "100%"}) {
    ASSERT_TRUE(viewer.ApplyZoomText(text, &why)) << why;
    EXPECT_VIEW_SHOWS(viewer, *pageBmp.AsReduced(text), std::string("page.bmp at ") + text);
  }

  viewer.ClickIntoView();
  viewer.Keys({"ctrl+o"});
  ASSERT_FALSE(viewer.WaitForWindow("^Open", std::chrono::seconds(10)).empty());
  viewer.Type(colour);
  viewer.Keys({"Return"});
  // The refusal: a message box captioned with the program's name, which
  // Return closes. Its text is drawn, not readable from the X server.
  const std::string box = viewer.WaitForWindow("^Vistrel$", std::chrono::seconds(10));
  ASSERT_FALSE(box.empty()) << "no message box for a 24-bit picture";
  const std::optional<WindowGeometry> boxGeometry = viewer.Geometry(box);
  ASSERT_TRUE(boxGeometry);
  EXPECT_GT(boxGeometry->width, 100);
  viewer.Keys({"Return"});
  EXPECT_TRUE(viewer.WaitForNoWindow("^Vistrel$", std::chrono::seconds(10))) << "Return leaves the message box open";
  EXPECT_TRUE(viewer.process().Running());
  // The open discarded the page before it read the refused file: the view is empty.
  EXPECT_VIEW_SHOWS(viewer, ScreenImage(), "after the refused open");
}

TEST_F(ViewerOnXvfb, RefusedPictureOnTheCommandLineIsReportedAndTheProgramEnds) {
  const std::string colour = WriteScratchFile("refused.bmp", ColourFile());
  ViewerDriver viewer(session(), {colour});
  const std::string box = viewer.WaitForWindow("^Vistrel$", std::chrono::seconds(20));
  ASSERT_FALSE(box.empty()) << "no message box; program output:\n" << viewer.Output();
  EXPECT_TRUE(viewer.FindWindows(" - Vistrel$").empty()) << "no main window is shown before the refusal";
  // Not active until clicked: nothing else on this server gives it the focus.
  const std::optional<WindowGeometry> g = viewer.Geometry(box);
  ASSERT_TRUE(g);
  viewer.ClickAt(g->x + g->width / 2, g->y + 5);
  viewer.Keys({"Return"});
  const std::optional<int> status = viewer.process().WaitFor(std::chrono::seconds(10));
  ASSERT_TRUE(status) << "the program goes on after the refusal";
  EXPECT_NE(*status, 0);
  EXPECT_LT(*status, 128) << "ended by a signal";
}
