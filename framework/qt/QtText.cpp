/*
 * Converts rectangles between logical and device pixels, and file URLs to path bytes. Both
 * rectangle directions round outwards and clamp to the integer range, so a round trip can grow a
 * rectangle but does not cut it, short of clamping.
 */
#include "framework/qt/QtText.h"

#include <cmath>
#include <limits>

namespace {

LONG ClampToLong(double value) {
  // The negated comparison also catches NaN, which gives the minimum instead of an undefined
  // conversion.
  if (!(value > double(std::numeric_limits<LONG>::min()))) return std::numeric_limits<LONG>::min();
  if (!(value < double(std::numeric_limits<LONG>::max()))) return std::numeric_limits<LONG>::max();
  return LONG(value);
}

int ClampToInt(double value) {
  if (!(value > double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
  if (!(value < double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
  return int(value);
}

}  // namespace

RECT LogicalToDevice(const QRect& logical, qreal dpr) {
  // A zero, negative or NaN ratio counts as 1.
  if (!(dpr > 0)) dpr = 1;
  // QRect's right() is inclusive; RECT's right is exclusive.
  const double left = double(logical.x()) * dpr;
  const double top = double(logical.y()) * dpr;
  // Added as doubles, so x plus width cannot overflow int. At ratio 1.5, x 1 and width 3 give
  // edges 1.5 and 6, stored as 1 and 6.
  const double right = (double(logical.x()) + logical.width()) * dpr;
  const double bottom = (double(logical.y()) + logical.height()) * dpr;
  return RECT{ClampToLong(std::floor(left)), ClampToLong(std::floor(top)), ClampToLong(std::ceil(right)),
              ClampToLong(std::ceil(bottom))};
}

QRect DeviceToLogical(const RECT& device, qreal dpr) {
  if (!(dpr > 0)) dpr = 1;
  const int left = ClampToInt(std::floor(double(device.left) / dpr));
  const int top = ClampToInt(std::floor(double(device.top) / dpr));
  const int right = ClampToInt(std::ceil(double(device.right) / dpr));
  const int bottom = ClampToInt(std::ceil(double(device.bottom) / dpr));
  // QRect takes inclusive corners, hence the minus one; equal edges give width 0.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

CString LocalFileOfUrl(const QUrl& url) {
  if (!url.isLocalFile()) return CString();
  // A file on another host ("//host/share/...") as Qt spells it.
  if (!url.host().isEmpty()) return PathToCString(url.toLocalFile());
  // The fully encoded path is ASCII, so toLatin1 loses nothing, and "%E9" becomes the single byte
  // 0xE9 without passing through QString.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return CString(std::string(bytes.constData(), std::size_t(bytes.size())));
}
