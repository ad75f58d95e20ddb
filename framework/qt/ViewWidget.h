// The view's widget: it paints through the framework's device context, 1:1 in
// device pixels, and reports focus and size to its framework window. A paint
// into the window draws straight into the window's pixels where Qt hands them
// over (raster windows); otherwise (grab, other surfaces) into a surface of
// its own, which a painter then puts in place.
#pragma once

#include <cstdint>

#include <QImage>
#include <QWidget>

#include "framework/qt/QtWindow.h"
#include "framework/win32/WinTypes.h"

class ViewWidget : public QWidget {
  Q_OBJECT
 public:
  ViewWidget(OwnerLinkPtr link, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Pixels of the last paint, kept so that a paint reuses memory instead of
  // allocating (and faulting in) a fresh surface each time.
  QImage& SurfaceFor(int width, int height);
  // False when the window's pixels cannot be reached this time.
  bool PaintIntoWindowPixels(const QPaintEvent* event);
  void PaintOnto(std::uint32_t* pixels, int width, int height, qsizetype strideBytes, POINT origin, const RECT& clip);
  std::uint32_t BackgroundPixel() const;

  OwnerLinkPtr m_link;
  QImage m_surface;
};

// The native of a view (or any child window that paints): a ViewWidget.
class QtView : public QtWindow<NativeWindow> {
 public:
  QtView(CWnd* pOwner, QWidget* parent);
};
