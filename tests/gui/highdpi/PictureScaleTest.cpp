// At scale 2 the picture is still drawn one source pixel to one device pixel:
// half its size in logical pixels, and sharp.
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "PatternViewer.h"
#include "tests/support/viewer/RunningViewer.h"

using namespace highdpi;
using namespace running_viewer;

namespace {

// The device pixels of `widget` as its window's backing store holds them. The
// offscreen plugin of Qt 6.4 hands out only as many device pixels as the
// window has logical ones (its top-left quarter at scale 2); the picture and
// the strip below lie well inside that.
QImage ScreenPixelsOf(QWidget* widget) {
  QWidget* window = widget->window();
  const QImage all = window->screen()->grabWindow(window->winId()).toImage();
  const QPoint at = widget->mapTo(window, QPoint(0, 0)) * kScale;
  const QRect area = QRect(at, widget->size() * kScale).intersected(all.rect());
  return all.copy(area).convertToFormat(QImage::Format_RGB32);
}

class PictureAtScale2 : public ::testing::Test {
 protected:
  void SetUp() override {
    ReopenPattern();
    ASSERT_NE(ViewWidget(), nullptr);
    ASSERT_DOUBLE_EQ(ViewWidget()->devicePixelRatioF(), double(kScale)) << "the desktop is not scaled";
  }
  QRgb Background() const { return ViewWidget()->palette().color(ViewWidget()->backgroundRole()).rgb(); }
};

}  // namespace

TEST_F(PictureAtScale2, OpenedPictureHasOneDevicePixelPerSourcePixel) {
  const QImage shown = GrabView();
  ASSERT_EQ(shown.width(), ViewWidget()->width() * kScale);
  ASSERT_GE(shown.width(), 301);
  ASSERT_GE(shown.height(), 203);
  EXPECT_EQ(CompareWithPicture(shown, PatternAsOpened(), Background()), "");
}

TEST_F(PictureAtScale2, EachReductionHasOneDevicePixelPerReducedPixel) {
  for (const char* text : {"50%", "33%", "25%", "100%"}) {
    SCOPED_TRACE(text);
    ApplyZoomText(text);
    EXPECT_EQ(CompareWithPicture(GrabView(), PatternReduced(text), Background()), "");
  }
}

TEST_F(PictureAtScale2, RepaintOfAStripOnHalfLogicalPixelsKeepsThePicture) {
  ApplyZoomText("35%");
  QWidget* view = ViewWidget();
  // What the window holds on the screen, not a fresh paint of the whole view:
  // only the strip is painted again, and it must meet the rest exactly.
  const QImage before = ScreenPixelsOf(view);
  ASSERT_GE(before.width(), 100);
  ASSERT_GE(before.height(), 100);
  ASSERT_EQ(CompareWithPicture(before, PatternReduced("35%"), Background()), "");
  view->repaint(QRect(7, 3, 13, 41));
  Settle();
  EXPECT_EQ(CompareWithPicture(ScreenPixelsOf(view), PatternReduced("35%"), Background()), "");
}
