// At scale 2 the toolbar's buttons and the About box's icon grow with the
// desktop, and their small pictures are enlarged pixel by pixel (each source
// pixel a 2 × 2 square), not smoothed into a blur.
#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "PatternViewer.h"
#include "framework/core/App.h"
#include "resources/resource.h"
#include "shell/Vistrel.h"
#include "tests/support/viewer/RunningViewer.h"

using namespace highdpi;
using namespace running_viewer;

namespace {

// Where `small` (its opaque pixels) shows in `shown` with every pixel a
// kScale × kScale square of its own colour; (-1, -1) when nowhere.
QPoint FindEnlarged(const QImage& shown, const QImage& small) {
  const QImage argb = small.convertToFormat(QImage::Format_ARGB32);
  for (int oy = 0; oy + argb.height() * kScale <= shown.height(); ++oy) {
    for (int ox = 0; ox + argb.width() * kScale <= shown.width(); ++ox) {
      bool all = true;
      for (int y = 0; y < argb.height() && all; ++y) {
        for (int x = 0; x < argb.width() && all; ++x) {
          const QRgb p = argb.pixel(x, y);
          if (qAlpha(p) < 255) continue;  // the button's own background shows there
          for (int dy = 0; dy < kScale && all; ++dy)
            for (int dx = 0; dx < kScale && all; ++dx)
              all = (shown.pixel(ox + x * kScale + dx, oy + y * kScale + dy) & 0xFFFFFF) == (p & 0xFFFFFF);
        }
      }
      if (all) return QPoint(ox, oy);
    }
  }
  return QPoint(-1, -1);
}

QImage DevicePixelsOf(QWidget* widget) {
  return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// Smoothed up to the device size, the buttons' one-pixel lines would come out
// as grey blurs; each icon holds nearest-neighbour enlargements (x2, x3) of its
// 16 x 15 picture for Qt to pick instead.
TEST(ToolBarAtScale2, EnabledButtonsShowTheirPicturesEnlargedPixelByPixel) {
  QToolBar* bar = ToolBarWidget();
  ASSERT_NE(bar, nullptr);
  // In logical pixels, so the buttons grow with the desktop.
  EXPECT_EQ(bar->iconSize(), QSize(16, 15));
  Settle();
  for (UINT nID : {UINT(ID_FILE_NEW), UINT(ID_FILE_OPEN), UINT(ID_FILE_SAVE_AS), UINT(ID_APP_ABOUT)}) {
    QAction* action = ToolBarAction(nID);
    if (!action) continue;  // Save As has no button
    SCOPED_TRACE(nID);
    ASSERT_TRUE(action->isEnabled());
    QToolButton* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    ASSERT_NE(button, nullptr);
    // The button's picture at its own size, as the image strip holds it.
    const QImage small = action->icon().pixmap(QSize(16, 15), 1.0).toImage();
    ASSERT_EQ(small.size(), QSize(16, 15));
    EXPECT_NE(FindEnlarged(DevicePixelsOf(button), small), QPoint(-1, -1))
        << "the picture is not on the button as 2 x 2 squares: scaled smoothly, or not at all";
  }
}

// The About box's icon: the icon asked for at the device size would smooth the
// 32 x 32 image up to 64 x 64.
TEST(AboutBoxAtScale2, IconIsEnlargedPixelByPixel) {
  // The program's icon at its own 32 × 32, as the icon resource holds it.
  const QImage own = QApplication::windowIcon().pixmap(QSize(32, 32), 1.0).toImage();
  ASSERT_EQ(own.size(), QSize(32, 32));
  QImage shown;
  bool opened = false;
  // The box runs modally; it is looked at and closed from inside its loop.
  QTimer::singleShot(100, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    opened = true;
    for (QLabel* label : box->findChildren<QLabel*>())
      if (!label->pixmap().isNull()) shown = DevicePixelsOf(label);
    box->close();
  });
  theApp.OnAppAbout();
  ASSERT_TRUE(opened) << "no About box";
  ASSERT_FALSE(shown.isNull()) << "the About box shows no icon";
  EXPECT_NE(FindEnlarged(shown, own), QPoint(-1, -1))
      << "the icon is not drawn as 2 x 2 squares of its 32 x 32 image";
}

// The disabled look is made from the enlarged picture, so it is as sharp: the
// style's disabled version of the 16 x 15 picture, each pixel a 2 x 2 square.
TEST(ToolBarAtScale2, DisabledButtonsShowTheirDisabledLookEnlargedPixelByPixel) {
  QToolBar* bar = ToolBarWidget();
  ASSERT_NE(bar, nullptr);
  Settle();
  for (UINT nID : {UINT(ID_FILE_SAVE), UINT(ID_EDIT_CUT), UINT(ID_EDIT_COPY), UINT(ID_EDIT_PASTE), UINT(ID_FILE_PRINT)}) {
    SCOPED_TRACE(nID);
    QAction* action = ToolBarAction(nID);
    ASSERT_NE(action, nullptr);
    ASSERT_FALSE(action->isEnabled());
    QToolButton* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    ASSERT_NE(button, nullptr);
    const QImage small = action->icon().pixmap(QSize(16, 15), 1.0, QIcon::Disabled).toImage();
    ASSERT_EQ(small.size(), QSize(16, 15));
    // Transparent pixels are skipped in the comparison: enough must be opaque
    // for it to say anything.
    int opaque = 0;
    for (int y = 0; y < small.height(); ++y)
      for (int x = 0; x < small.width(); ++x) opaque += qAlpha(small.pixel(x, y)) == 255;
    ASSERT_GE(opaque, 20);
    EXPECT_NE(FindEnlarged(DevicePixelsOf(button), small), QPoint(-1, -1))
        << "the disabled picture is not on the button as 2 x 2 squares";
  }
}
