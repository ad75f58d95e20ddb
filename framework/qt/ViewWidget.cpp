#include "framework/qt/ViewWidget.h"

#include <algorithm>
#include <cstdint>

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

void ViewWidget::paintEvent(QPaintEvent* event) {
  const qreal dpr = devicePixelRatioF();
  // The repaint in device pixels: one source pixel is one device pixel, also
  // when a logical pixel is several.
  const RECT device = LogicalToDevice(event->rect(), dpr);
  const int width = int(device.right - device.left);
  const int height = int(device.bottom - device.top);
  if (width <= 0 || height <= 0) return;

  QImage& surface = SurfaceFor(width, height);
  if (surface.isNull()) return;  // out of memory: nothing to paint with
  // Erase to the window background.
  const std::uint32_t background = palette().color(backgroundRole()).rgb() | 0xFF000000u;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(surface.scanLine(y));
    std::fill(row, row + width, background);
  }

  CWnd* pOwner = m_link->Get();
  if (pOwner) {
    HDC hdc = CreateSurfaceDC(reinterpret_cast<std::uint32_t*>(surface.bits()), width, height,
                              int(surface.bytesPerLine()), POINT{device.left, device.top}, device);
    if (hdc) {
      NativeEvents::Paint(pOwner, hdc, device);
      DeleteSurfaceDC(hdc);
    }
  }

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
