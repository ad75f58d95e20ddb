/*
 * Describes the framework's toolbar and combo box to screen readers through Qt's accessibility
 * interfaces. Once InstallAccessibleWidgets has registered the factory, Qt asks MakeAccessible for
 * an object's interface and gets one of two wrappers, or null to fall back on its own. The
 * wrappers keep no copy of the widget's state and read it on each query. MarkCoveredSlot and the
 * toolbar wrapper share only a dynamic property on the slot widget.
 */
#include "framework/qt/AccessibleWidgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QMenu>
#include <QVariant>

#include "framework/qt/ComboBoxWidget.h"
#include "framework/qt/ToolBarWidget.h"

namespace {

constexpr const char* kCoveredSlotProperty = "vistrelCoveredSlot";

// A widget without the property gives an invalid QVariant, which reads as false, so unmarked
// widgets stay listed.
bool IsCoveredSlot(const QWidget* widget) { return widget->property(kCoveredSlotProperty).toBool(); }

// The bar's children as Qt lists a widget's (child widgets that are no window
// and no menu), less the covered slots.
class AccessibleToolBar : public QAccessibleWidget {
 public:
  explicit AccessibleToolBar(QWidget* bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}

  int childCount() const override { return int(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = Children();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const QList<QWidget*> children = Children();
    for (int i = 0; i < children.size(); ++i)
      if (children.at(i) == child->object()) return i;
    return -1;
  }

 private:
  // The count, the lookup by index and the reverse lookup all use this list, so their indexes
  // agree. With children A, B and C and B covered, the count is 2 and C has index 1.
  QList<QWidget*> Children() const {
    QList<QWidget*> children;
    for (QObject* object : widget()->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (child && !child->isWindow() && !qobject_cast<QMenu*>(child) && !IsCoveredSlot(child)) children.append(child);
    }
    return children;
  }
};

// A combo box named by its accessible name; its text is its value. Children:
// the list, then the edit field of an editable box.
class AccessibleComboBox : public QAccessibleWidget {
 public:
  explicit AccessibleComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  // The list is index 0 and the edit field index 1; child and indexOfChild must keep to the same
  // order.
  int childCount() const override { return Edit() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(Box()->view());
    if (index == 1 && Edit()) return QAccessible::queryAccessibleInterface(Edit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == Box()->view()) return 0;
    if (Edit() && child->object() == Edit()) return 1;
    return -1;
  }
  // The point is in screen coordinates, hence mapToGlobal. An edit field at (100, 50) sized 80 x
  // 20 takes x from 100 to 179 and y from 50 to 69; elsewhere null leaves the point to the box
  // itself.
  QAccessibleInterface* childAt(int x, int y) const override {
    QLineEdit* edit = Edit();
    if (edit && edit->isVisible() && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
      return QAccessible::queryAccessibleInterface(edit);
    return nullptr;
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: {
        const QString name = Box()->accessibleName();
        // A box that was given no accessible name is announced by its current text.
        return name.isEmpty() ? Box()->currentText() : name;
      }
      case QAccessible::Value:
        return Box()->currentText();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // Follows the popup list's visibility, the same test doAction uses to choose between opening
    // and closing.
    state.expanded = Box()->view() && Box()->view()->isVisible();
    state.editable = Box()->isEditable();
    return state;
  }

  QStringList actionNames() const override { return QStringList{showMenuAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& actionName) override {
    // The show-menu action works as a toggle; other actions go to the base class.
    if (actionName != showMenuAction()) {
      QAccessibleWidget::doAction(actionName);
      return;
    }
    if (Box()->view() && Box()->view()->isVisible()) {
      Box()->hidePopup();
    } else {
      Box()->showPopup();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // The cast holds because the constructor accepts only a QComboBox.
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
  QLineEdit* Edit() const { return Box()->isEditable() ? Box()->lineEdit() : nullptr; }
};

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object) {
  // Asked for the object's own class first, then for its bases: only the
  // framework's classes are answered here, everything else is Qt's.
  if (className == QLatin1String(ComboBoxWidget::staticMetaObject.className()))
    if (auto* box = qobject_cast<QComboBox*>(object)) return new AccessibleComboBox(box);
  // The qobject_cast also turns a null object into null, so no wrapper is made without a widget.
  // Qt takes ownership of the interface returned.
  if (className == QLatin1String(ToolBarWidget::staticMetaObject.className()))
    if (auto* bar = qobject_cast<QWidget*>(object)) return new AccessibleToolBar(bar);
  return nullptr;
}

}  // namespace

void InstallAccessibleWidgets() {
  // The initializer of a local static runs once, so repeated calls register the factory a single
  // time.
  static const bool installed = [] {
    QAccessible::installFactory(MakeAccessible);
    return true;
  }();
  (void)installed;
}

// The mark is looked up on each query, so it also works on a bar whose wrapper already exists.
void MarkCoveredSlot(QWidget* slot) {
  if (slot) slot->setProperty(kCoveredSlotProperty, true);
}
