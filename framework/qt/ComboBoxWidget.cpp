#include "framework/qt/ComboBoxWidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>

#include "framework/core/ComboBox.h"
#include "framework/qt/AccessibleWidgets.h"
#include "framework/qt/QtText.h"

FocusLossWatcher::FocusLossWatcher(OwnerLinkPtr link, QComboBox* box)
    : QObject(box), m_link(std::move(link)), m_box(box) {
  box->installEventFilter(this);
}

bool FocusLossWatcher::IsRealLoss(Qt::FocusReason reason) const {
  // The box's own list, a menu or the menu bar (Alt) taking the keys for a
  // while: the user is still at the box. A menu opened while the window
  // changes activation (some platforms) counts the same.
  if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) return false;
  if (reason == Qt::ActiveWindowFocusReason && QApplication::activePopupWidget()) return false;
  // By now the focus widget is the one taking over: a part of the box (its
  // list lies in a window of its own) is no loss either.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (w == m_box) return false;
  return true;
}

bool FocusLossWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_box) {
    if (event->type() == QEvent::FocusIn) {
      m_bArmed = true;
    } else if (event->type() == QEvent::FocusOut && m_bArmed) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (IsRealLoss(reason)) {
        m_bArmed = false;
        if (CWnd* pOwner = m_link->Get()) NativeEvents::ControlNotify(pOwner, CBN_KILLFOCUS);
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

QtComboBox::QtComboBox(CWnd* pOwner, QWidget* parent, const NativeCreateParams& params)
    : QtWindow(MakeOwnerLink(pOwner), nullptr) {
  InstallAccessibleWidgets();
  auto* box = new ComboBoxWidget(parent);
  box->setEditable((params.dwStyle & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST);
  if (box->isEditable()) {
    // Enter would otherwise append the typed text to the list, and the
    // completer would turn a typed "5" into "50%".
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setEditText(ToQString(params.strText));
  }
  box->setObjectName(QStringLiteral("combo-%1").arg(params.nID));
  new FocusLossWatcher(m_link, box);
  m_widget = box;
  // A child of the bar but not of its layout: it stays at this rectangle
  // wherever the bar is docked.
  Move(params.rect);
  box->setVisible((params.dwStyle & WS_VISIBLE) != 0);
}

QComboBox* QtComboBox::Box() const { return static_cast<QComboBox*>(m_widget.data()); }

void QtComboBox::SetAccessibleName(const CString& name) {
  QComboBox* box = Box();
  if (!box) return;
  box->setAccessibleName(ToQString(name));
  if (QLineEdit* edit = box->lineEdit()) edit->setAccessibleName(ToQString(name));
  if (QAbstractItemView* list = box->view()) list->setAccessibleName(ToQString(name));
}

void QtComboBox::SetAccessibleDescription(const CString& description) {
  QComboBox* box = Box();
  if (!box) return;
  box->setAccessibleDescription(ToQString(description));
  if (QAbstractItemView* list = box->view()) list->setAccessibleDescription(ToQString(description));
}

void QtComboBox::SetText(const CString& text) {
  if (QComboBox* box = Box()) {
    if (box->isEditable())
      box->setEditText(ToQString(text));
    else
      box->setCurrentIndex(box->findText(ToQString(text)));
  }
}

CString QtComboBox::GetText() const {
  QComboBox* box = Box();
  return box ? ToCString(box->currentText()) : CString();
}

void QtComboBox::Move(const RECT& rect) {
  QComboBox* box = Box();
  if (!box) return;
  const QWidget* parent = box->parentWidget();
  const QRect logical = DeviceToLogical(rect, parent ? parent->devicePixelRatioF() : box->devicePixelRatioF());
  // The rectangle's height includes the dropped-down list; the box itself is
  // as high as its style makes it.
  box->setGeometry(logical.x(), logical.y(), logical.width(), box->sizeHint().height());
}

int QtComboBox::AddString(const CString& text) {
  QComboBox* box = Box();
  if (!box) return CB_ERR;
  box->addItem(ToQString(text));
  return box->count() - 1;
}

int QtComboBox::SetCurSel(int nIndex) {
  QComboBox* box = Box();
  if (!box) return CB_ERR;
  if (nIndex == -1) {
    box->setCurrentIndex(-1);
    if (box->isEditable()) box->clearEditText();
    return CB_ERR;
  }
  if (nIndex < 0 || nIndex >= box->count()) return CB_ERR;
  box->setCurrentIndex(nIndex);
  // Selecting the entry that is already current leaves a typed text in place.
  if (box->isEditable()) box->setEditText(box->itemText(nIndex));
  return nIndex;
}

int QtComboBox::GetCurSel() const {
  QComboBox* box = Box();
  return box ? box->currentIndex() : CB_ERR;
}

int QtComboBox::GetCount() const {
  QComboBox* box = Box();
  return box ? box->count() : 0;
}

CString QtComboBox::GetItemText(int nIndex) const {
  QComboBox* box = Box();
  if (!box || nIndex < 0 || nIndex >= box->count()) return CString();
  return ToCString(box->itemText(nIndex));
}
