#include "framework/qt/ViewWidget.h"

#include <algorithm>
#include <cstdint>

#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "framework/qt/QtText.h"
#include "framework/win32/Gdi.h"

ViewWidget::ViewWidget(OwnerLinkPtr link, QWidget* parent) : QWidget(parent), m_link(std::move(link)) {
  // A click into the view, or Tab out of the zoom box, takes the focus from
  // the box, which is what makes the box apply its text. In the tab chain the
  // view is also the keyboard's one way back from the box.
  setFocusPolicy(Qt::StrongFocus);
  // Every paint covers its whole rectangle, erase included.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setBackgroundRole(QPalette::Base);
  setAccessibleName(QStringLiteral("Picture"));
}

QImage& ViewWidget::SurfaceFor(int width, int height) {
  const RECT view = LogicalToDevice(QRect(QPoint(0, 0), size()), devicePixelRatioF());
  const qint64 viewArea = qint64(view.right) * view.bottom;
  const qint64 surfaceArea = qint64(m_surface.width()) * m_surface.height();
  const bool fits = m_surface.width() >= width && m_surface.height() >= height;
  // Let go of a surface far larger than the view has become.
  const bool wasteful = surfaceArea > 2 * std::max(viewArea, qint64(width) * height);
  if (!fits || wasteful) m_surface = QImage(width, height, QImage::Format_RGB32);
  return m_surface;
}

std::uint32_t ViewWidget::BackgroundPixel() const {
  return palette().color(backgroundRole()).rgb() | 0xFF000000u;
}

// One paint of the owner onto a surface: the drawing first, then the erase of
// whatever the drawing left, so that no pixel the picture covers is written
// twice.
void ViewWidget::PaintOnto(std::uint32_t* pixels, int width, int height, qsizetype strideBytes, POINT origin,
                           const RECT& clip) {
  HDC hdc = CreateSurfaceDC(pixels, width, height, int(strideBytes), origin, clip);
  if (!hdc) return;
  if (CWnd* pOwner = m_link->Get()) NativeEvents::Paint(pOwner, hdc, clip);
  FillUnwrittenSurface(hdc, BackgroundPixel());
  DeleteSurfaceDC(hdc);
}

bool ViewWidget::PaintIntoWindowPixels(const QPaintEvent* event) {
  // During a paint into the window, Qt points the widget at the window's
  // pixels; rendering into a pixmap (grab) goes through a shared painter.
  QPoint redirection;
  QPaintDevice* device = redirected(&redirection);
  if (!device || device->devType() != QInternal::Image || sharedPainter()) return false;
  auto* image = static_cast<QImage*>(device);
  // The layout of the framework's surface: 0xFFRRGGBB in 32 bits.
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied) {
    return false;
  }
  // The clip Qt set for this paint, in the image's pixels: what a painter on
  // the widget could write, and no more.
  QPaintEngine* engine = image->paintEngine();
  const QRegion allowed = engine ? engine->systemClip() & image->rect() : QRegion();
  if (allowed.isEmpty() || event->region().isEmpty()) return false;

  // Device point (0, 0) of the view lies at this pixel of the image.
  const qreal dpr = image->devicePixelRatio();
  const QPoint at(qRound(-redirection.x() * dpr), qRound(-redirection.y() * dpr));
  uchar* bits = image->bits();
  if (!bits) return false;
  for (const QRect& part : allowed) {
    const RECT clip{part.left() - at.x(), part.top() - at.y(), part.right() + 1 - at.x(), part.bottom() + 1 - at.y()};
    PaintOnto(reinterpret_cast<std::uint32_t*>(bits), image->width(), image->height(), image->bytesPerLine(),
              POINT{-at.x(), -at.y()}, clip);
  }
  return true;
}

void ViewWidget::paintEvent(QPaintEvent* event) {
  if (PaintIntoWindowPixels(event)) return;

  const qreal dpr = devicePixelRatioF();
  // The repaint in device pixels: one source pixel is one device pixel, also
  // when a logical pixel is several.
  const RECT device = LogicalToDevice(event->rect(), dpr);
  const int width = int(device.right - device.left);
  const int height = int(device.bottom - device.top);
  if (width <= 0 || height <= 0) return;

  QImage& surface = SurfaceFor(width, height);
  if (surface.isNull()) return;  // out of memory: nothing to paint with
  PaintOnto(reinterpret_cast<std::uint32_t*>(surface.bits()), width, height, surface.bytesPerLine(),
            POINT{device.left, device.top}, device);

  QPainter painter(this);
  const QRectF target(device.left / dpr, device.top / dpr, width / dpr, height / dpr);
  painter.drawImage(target, surface, QRectF(0, 0, width, height));
}

void ViewWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (CWnd* pOwner = m_link->Get()) NativeEvents::FocusGained(pOwner);
}

void ViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (CWnd* pOwner = m_link->Get()) {
    const RECT client = LogicalToDevice(QRect(QPoint(0, 0), event->size()), devicePixelRatioF());
    NativeEvents::Resized(pOwner, int(client.right), int(client.bottom));
  }
}

QtView::QtView(CWnd* pOwner, QWidget* parent) : QtWindow(MakeOwnerLink(pOwner), nullptr) {
  m_widget = new ViewWidget(m_link, parent);
}
