/*
 * Decodes .ico bytes held in memory into one QIcon, adding each readable image as a pixmap, and
 * gives a null icon when nothing can be decoded. The resource lookup only finds the bytes and
 * passes them to the same decoder.
 */
#include "framework/qt/IconLoader.h"

#include <limits>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include "framework/core/Resources.h"

QIcon IconFromIcoBytes(const BYTE* pIcon, std::size_t nSize) {
  QIcon icon;
  // The upper limit keeps the cast to int below from overflowing.
  if (!pIcon || nSize == 0 || nSize > std::size_t(std::numeric_limits<int>::max())) return icon;
  // The bytes stay in the table; the buffer only reads them.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(pIcon), int(nSize));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return icon;
  QImageReader reader(&buffer, "ico");
  const int count = reader.imageCount();
  for (int i = 0; i < count; ++i) {
    // A failed jump ends the loop but keeps the images gathered so far; an image that fails to
    // decode is only skipped.
    if (!reader.jumpToImage(i)) break;
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QIcon IconFromResource(UINT nID) {
  const BinaryResource* pIcon = FindIconResource(nID);
  return pIcon ? IconFromIcoBytes(pIcon->data, pIcon->size) : QIcon();
}
