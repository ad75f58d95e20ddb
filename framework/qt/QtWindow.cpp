#include "framework/qt/QtWindow.h"

#include "framework/qt/QtText.h"

namespace qt_window {

void SetText(QWidget* widget, const CString& text) {
  if (widget) widget->setWindowTitle(ToQString(text));
}

CString GetText(const QWidget* widget) { return widget ? ToCString(widget->windowTitle()) : CString(); }

void Show(QWidget* widget, bool bShow) {
  if (!widget) return;
  widget->setVisible(bShow);
  if (bShow && widget->isWindow()) {
    // Shown and activated, as a main window is when the program starts.
    widget->raise();
    widget->activateWindow();
  }
}

bool IsVisible(const QWidget* widget) {
  if (!widget) return false;
  // A child counts as visible when it would show with its window: the bars of
  // a frame that is not shown yet are visible in this sense.
  if (widget->isWindow()) return widget->isVisible();
  return widget->isVisibleTo(widget->window());
}

void Invalidate(QWidget* widget, const RECT* pRect) {
  if (!widget) return;
  if (pRect)
    widget->update(DeviceToLogical(*pRect, widget->devicePixelRatioF()));
  else
    widget->update();
}

void Update(QWidget* widget) {
  if (widget && widget->isVisible()) widget->repaint();
}

RECT GetClientRect(const QWidget* widget) {
  if (!widget) return RECT{0, 0, 0, 0};
  return LogicalToDevice(QRect(QPoint(0, 0), widget->size()), widget->devicePixelRatioF());
}

void Move(QWidget* widget, const RECT& rect) {
  if (!widget) return;
  const QWidget* reference = widget->isWindow() ? widget : widget->parentWidget();
  const qreal dpr = reference ? reference->devicePixelRatioF() : widget->devicePixelRatioF();
  widget->setGeometry(DeviceToLogical(rect, dpr));
}

void SetFocus(QWidget* widget) {
  if (!widget) return;
  if (widget->isWindow())
    widget->activateWindow();
  else
    widget->setFocus(Qt::OtherFocusReason);
}

void SetAccessibleName(QWidget* widget, const CString& name) {
  if (widget) widget->setAccessibleName(ToQString(name));
}

void Retire(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->deleteLater();
}

QWidget* WidgetOf(const NativeWindow* pNative) {
  const auto* holder = dynamic_cast<const QtWidgetHolder*>(pNative);
  return holder ? holder->Widget() : nullptr;
}

}  // namespace qt_window
