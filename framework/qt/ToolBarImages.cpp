#include "framework/qt/ToolBarImages.h"

#include <limits>

#include <QPixmap>

namespace {

// The strip's background: index 7 of the standard 16-colour table.
constexpr int kBackgroundIndex = 7;
constexpr QRgb kLightGrey = 0xFFC0C0C0;

// The scales of the desktop the buttons get sharp pictures for.
constexpr int kEnlargements[] = {2, 3};

}  // namespace

QImage LoadButtonStrip(const BYTE* pBitmap, std::size_t nSize) {
  if (!pBitmap || nSize == 0 || nSize > std::size_t(std::numeric_limits<int>::max())) return QImage();
  QImage strip;
  if (!strip.loadFromData(pBitmap, int(nSize), "BMP")) return QImage();

  if (strip.format() == QImage::Format_Indexed8 && strip.colorCount() > kBackgroundIndex) {
    // By index: a picture may use the same grey elsewhere under another index.
    strip.setColor(kBackgroundIndex, qRgba(0, 0, 0, 0));
    return strip.convertToFormat(QImage::Format_ARGB32);
  }
  // A strip stored without a colour table: the light grey itself is the background.
  QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (row[x] == kLightGrey) row[x] = qRgba(0, 0, 0, 0);
  }
  return argb;
}

std::vector<QIcon> CutButtonImages(const QImage& strip, SIZE imageSize) {
  std::vector<QIcon> icons;
  if (strip.isNull() || imageSize.cx <= 0 || imageSize.cy <= 0) return icons;
  const int count = strip.width() / imageSize.cx;
  icons.reserve(std::size_t(count));
  for (int n = 0; n < count; ++n) {
    const QImage image = strip.copy(n * imageSize.cx, 0, imageSize.cx, imageSize.cy);
    QIcon icon(QPixmap::fromImage(image));
    // On a scaled desktop Qt would smooth the small picture up to the device
    // size and blur its one-pixel lines: enlargements that repeat each pixel
    // are there for it to pick instead (the disabled look is made from them).
    for (int scale : kEnlargements)
      icon.addPixmap(QPixmap::fromImage(image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    icons.push_back(icon);
  }
  return icons;
}
