// The part every native window of the Qt layer shares: the widget it stands
// for, the framework window it reports to, and the NativeWindow operations that
// work the same for every widget.
//
// Lifetime. The framework owns the native object; the widget belongs to Qt.
// When the framework destroys the native (possibly from inside a call the
// widget made into the framework), the widget stops reporting at once, is
// hidden, and is deleted by the event loop later. Every widget of this layer
// checks its owner link before it calls into the framework.
#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "framework/core/Native.h"

class CWnd;

// The link from a widget back to its framework window, shared by the native
// and the widget (and its helpers): cleared when the native goes, so a widget
// on its way out calls nobody.
class OwnerLink {
 public:
  explicit OwnerLink(CWnd* pOwner) : m_pOwner(pOwner) {}
  CWnd* Get() const { return m_pOwner; }
  void Clear() { m_pOwner = nullptr; }

 private:
  CWnd* m_pOwner;
};
using OwnerLinkPtr = std::shared_ptr<OwnerLink>;
inline OwnerLinkPtr MakeOwnerLink(CWnd* pOwner) { return std::make_shared<OwnerLink>(pOwner); }

namespace qt_window {

void SetText(QWidget* widget, const CString& text);
CString GetText(const QWidget* widget);
void Show(QWidget* widget, bool bShow);
bool IsVisible(const QWidget* widget);
void Invalidate(QWidget* widget, const RECT* pRect);
void Update(QWidget* widget);
RECT GetClientRect(const QWidget* widget);
void Move(QWidget* widget, const RECT& rect);
void SetFocus(QWidget* widget);
void SetAccessibleName(QWidget* widget, const CString& name);
// Hides the widget and hands it to the event loop for deletion.
void Retire(QWidget* widget);
// The widget of a native made by this layer, or NULL.
QWidget* WidgetOf(const NativeWindow* pNative);

}  // namespace qt_window

// The widget a native of this layer stands for (a base of every native here).
class QtWidgetHolder {
 public:
  virtual ~QtWidgetHolder() = default;
  virtual QWidget* Widget() const = 0;
};

// NativeWindow operations over a widget. Interface is NativeWindow or one of
// its refinements (NativeFrame, NativeToolBar...).
template <class Interface>
class QtWindow : public Interface, public QtWidgetHolder {
 public:
  QtWindow(OwnerLinkPtr link, QWidget* widget) : m_link(std::move(link)), m_widget(widget) {}
  ~QtWindow() override {
    m_link->Clear();
    qt_window::Retire(m_widget);
  }
  QtWindow(const QtWindow&) = delete;
  QtWindow& operator=(const QtWindow&) = delete;

  void SetText(const CString& text) override { qt_window::SetText(m_widget, text); }
  CString GetText() const override { return qt_window::GetText(m_widget); }
  void Show(bool bShow) override { qt_window::Show(m_widget, bShow); }
  bool IsVisible() const override { return qt_window::IsVisible(m_widget); }
  void Invalidate(const RECT* pRect) override { qt_window::Invalidate(m_widget, pRect); }
  void Update() override { qt_window::Update(m_widget); }
  RECT GetClientRect() const override { return qt_window::GetClientRect(m_widget); }
  void Move(const RECT& rect) override { qt_window::Move(m_widget, rect); }
  void SetFocus() override { qt_window::SetFocus(m_widget); }
  void SetAccessibleName(const CString& name) override { qt_window::SetAccessibleName(m_widget, name); }

  QWidget* Widget() const override { return m_widget.data(); }

 protected:
  CWnd* Owner() const { return m_link->Get(); }

  OwnerLinkPtr m_link;
  QPointer<QWidget> m_widget;
};
