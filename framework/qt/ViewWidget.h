// The view's widget: it paints through the framework's device context, 1:1 in
// device pixels, and reports focus and size to its framework window.
#pragma once

#include <QImage>
#include <QWidget>

#include "framework/qt/QtWindow.h"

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

  OwnerLinkPtr m_link;
  QImage m_surface;
};

// The native of a view (or any child window that paints): a ViewWidget.
class QtView : public QtWindow<NativeWindow> {
 public:
  QtView(CWnd* pOwner, QWidget* parent);
};
