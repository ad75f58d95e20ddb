// The view paints through the framework's device context one source pixel to
// one device pixel, also when a logical pixel is two device pixels.
#include <cstdlib>

#include <QCoreApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QWidget>

#include "GuiFixture.h"

namespace {

class ViewPaintTest : public FrameTest {};

TEST_F(ViewPaintTest, CheckerboardIsOneToOneInDevicePixels) {
  QWidget* view = ViewWidget();
  ASSERT_NE(view, nullptr);
  // The parent process runs at ratio 1; the child started below at 2.
  if (const char* expected = std::getenv("VISTREL_EXPECT_DPR")) {
    ASSERT_DOUBLE_EQ(view->devicePixelRatioF(), std::atof(expected));
  }

  const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal dpr = view->devicePixelRatioF();
  ASSERT_EQ(shown.width(), qRound(view->width() * dpr));
  EXPECT_GT(Seen().draws, 0);
  const QRgb background = view->palette().color(view->backgroundRole()).rgb();
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const QRgb expected = (x >= 8 || y >= 8) ? background : ((x + y) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
      ASSERT_EQ(shown.pixel(x, y), expected) << "device pixel " << x << ", " << y;
    }
  }
  // Everything the picture leaves is the background.
  EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), background);
}

TEST_F(ViewPaintTest, ClientRectangleIsInDevicePixels) {
  RECT client{};
  CWnd* view = m_pFrame->GetDlgItem(0xE900);
  ASSERT_NE(view, nullptr);
  view->GetClientRect(&client);
  const qreal dpr = ViewWidget()->devicePixelRatioF();
  EXPECT_EQ(client.right, qRound(ViewWidget()->width() * dpr));
  EXPECT_EQ(client.bottom, qRound(ViewWidget()->height() * dpr));
}

TEST(ViewPaintAtScaleTwo, OneSourcePixelPerDevicePixel) {
  if (std::getenv("VISTREL_EXPECT_DPR")) GTEST_SKIP() << "already the child";
  // The scale factor is read when Qt starts, so the check runs in a child.
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  environment.insert(QStringLiteral("VISTREL_EXPECT_DPR"), QStringLiteral("2"));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=ViewPaintTest.*")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.constData();
  EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.constData();
}

}  // namespace
