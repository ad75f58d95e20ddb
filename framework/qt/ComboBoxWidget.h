// The combo box: a QComboBox (editable for CBS_DROPDOWN) that reports each real
// loss of the keyboard focus as CBN_KILLFOCUS.
#pragma once

#include <QComboBox>
#include <QObject>

#include "framework/qt/QtWindow.h"

// Watches a combo box for the loss of the focus. A loss counts once: the
// watcher arms when the box gains the focus and fires at the next real loss.
// The box opening its own list, or Alt giving the menu bar the focus, is no
// loss: the user is still working in the box.
class FocusLossWatcher : public QObject {
  Q_OBJECT
 public:
  FocusLossWatcher(OwnerLinkPtr link, QComboBox* box);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsRealLoss(Qt::FocusReason reason) const;

  OwnerLinkPtr m_link;
  QComboBox* m_box;
  bool m_bArmed = false;
};

// The framework's combo box: a class of its own, so that assistive technology
// gets the accessible form made for it (framework/qt/AccessibleWidgets.h).
class ComboBoxWidget : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
};

class QtComboBox : public QtWindow<NativeComboBox> {
 public:
  QtComboBox(CWnd* pOwner, QWidget* parent, const NativeCreateParams& params);

  // The box, its edit field and its list are named alike; the list also
  // carries the description.
  void SetAccessibleName(const CString& name) override;
  void SetAccessibleDescription(const CString& description) override;

  void SetText(const CString& text) override;
  CString GetText() const override;
  void Move(const RECT& rect) override;
  int AddString(const CString& text) override;
  int SetCurSel(int nIndex) override;
  int GetCurSel() const override;
  int GetCount() const override;
  CString GetItemText(int nIndex) const override;

 private:
  QComboBox* Box() const;
};
