// The README's pictures of the viewer, made with the same machinery as the
// tests. Not a test of its own: tests/e2e/make_screenshots.sh runs it with
// VISTREL_SCREENSHOT_DIR set and turns the pictures it writes into PNG files.
#include <cstdlib>

#include "e2e/ViewerFixture.h"

TEST_F(ViewerOnXvfb, DISABLED_ReadmeScreenshots) {
  const char* dir = std::getenv("VISTREL_SCREENSHOT_DIR");
  ASSERT_TRUE(dir && *dir) << "set VISTREL_SCREENSHOT_DIR to the folder for the pictures";
  const std::string page = SourceDir() + "/samples/page.bmp";
  const MonochromeBmp bmp(SamplePageFile());
  ViewerDriver viewer(session(), {page});
  const std::string main = viewer.MainWindow();
  ASSERT_FALSE(main.empty()) << viewer.Output();
  ASSERT_TRUE(viewer.FillScreen(main));

  // Located at "35%", where the page leaves a strip of background on its right.
  std::string why;
  ASSERT_TRUE(viewer.ApplyZoomText("35%", &why)) << why;
  ASSERT_TRUE(viewer.FindView(*bmp.AsReduced("35%"), &why)) << why;
  EXPECT_VIEW_SHOWS(viewer, *bmp.AsReduced("35%"), "35%");
  ASSERT_TRUE(WritePpm(viewer.Shot(), std::string(dir) + "/viewer-35.ppm"));

  ASSERT_TRUE(viewer.ApplyZoomText("100%", &why)) << why;
  EXPECT_VIEW_SHOWS(viewer, *bmp.AsReduced("100%"), "100%");
  ASSERT_TRUE(WritePpm(viewer.Shot(), std::string(dir) + "/viewer-100.ppm"));
}
