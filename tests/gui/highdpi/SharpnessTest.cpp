// At scale 2 the toolbar's buttons and the About box's icon grow with the
// desktop, and their small pictures are enlarged pixel by pixel (each source
// pixel a 2 × 2 square), not smoothed into a blur.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "RunningViewer.h"
#include "framework/core/App.h"
#include "resources/resource.h"
#include "shell/Vistrel.h"

using namespace highdpi;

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

// KNOWN FAULT, disabled until fixed: at scale 2 the buttons' 16 x 15 pictures
// are enlarged smoothly, so their one-pixel lines come out as grey blurs. Each
// button's icon holds only the 16 x 15 pixmap (framework/qt/ToolBarImages.cpp,
// CutButtonImages) and Qt's icon engine smooths it up to the device size; icons
// that also hold nearest-neighbour enlargements (x2, x3) stay sharp, the
// disabled look included.
TEST(ToolBarAtScale2, DISABLED_EnabledButtonsShowTheirPicturesEnlargedPixelByPixel) {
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

// KNOWN FAULT, disabled until fixed: the About box's icon is asked of the icon
// at the device size (framework/qt/DialogWidget.cpp, the SS_ICON control), which
// smooths the 32 x 32 image up to 64 x 64. A pixmap of the 32 x 32 image scaled
// with Qt::FastTransformation and given the device pixel ratio stays sharp.
TEST(AboutBoxAtScale2, DISABLED_IconIsEnlargedPixelByPixel) {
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
