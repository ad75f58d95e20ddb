// What a screen reader hears: the accessible tree of the main window, read
// through Qt's accessibility interfaces, names every control a user can reach.
#include <QAccessible>
#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QComboBox>
#include <QMainWindow>
#include <QToolBar>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ShellTest.h"

using namespace shell_test;

namespace {

// Roles of what a user operates: these must have a name of their own.
bool IsControl(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonMenu:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::MenuItem:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::PageTab:
      return true;
    default:
      return false;
  }
}

// One accessible object, copied out as plain values, so that the list stays usable without holding
// on to any interface.
struct Node {
  QAccessible::Role role;
  std::string name;
  std::string description;
  std::string className;
  std::string objectName;
  bool invisible;
};

// Adds the parent before its children. Null or invalid interfaces are skipped with everything
// below them, and the depth limit ends the recursion even if the tree should loop back on itself.
void Collect(QAccessibleInterface* iface, std::vector<Node>& nodes, int depth) {
  if (!iface || !iface->isValid() || depth > 32) return;
  QObject* object = iface->object();
  // An interface need not have a QObject behind it, so class and object name are left empty in
  // that case.
  nodes.push_back(Node{iface->role(), iface->text(QAccessible::Name).toStdString(),
                       iface->text(QAccessible::Description).toStdString(),
                       object ? object->metaObject()->className() : "", object ? object->objectName().toStdString() : "",
                       iface->state().invisible != 0});
  for (int i = 0; i < iface->childCount(); ++i) Collect(iface->child(i), nodes, depth + 1);
}

// Needs a started application. With no frame widget the list is empty.
std::vector<Node> Tree() {
  std::vector<Node> nodes;
  Collect(QAccessible::queryAccessibleInterface(FrameWidget()), nodes, 0);
  return nodes;
}

std::string Describe(const Node& n) {
  return "role " + std::to_string(int(n.role)) + " " + n.className + " '" + n.objectName + "' name '" + n.name + "'";
}

}  // namespace

class Accessibility : public ShellTest {};

// Walks the whole tree once, checking each node and remembering its role and name. The checks
// inside the loop are EXPECTs, so one run reports every unnamed control. An empty tree would pass
// that loop, which is why known controls are looked up afterwards.
TEST_F(Accessibility, EveryControlHasANameAndTheCoveredSlotIsNotInTheTree) {
  ASSERT_TRUE(StartApp());
  std::set<std::pair<QAccessible::Role, std::string>> seen;
  for (const Node& n : Tree()) {
    if (IsControl(n.role)) {
      EXPECT_FALSE(n.name.empty()) << Describe(n);
    }
    // The toolbar's slot under the zoom box is a bare widget.
    EXPECT_NE(n.className, "QWidget") << Describe(n);
    // Role and name are kept as a pair because the same name may belong to several controls:
    // "Zoom" has to turn up both as a combo box and as an editable text.
    seen.insert({n.role, n.name});
  }
  // The walk reached the toolbar, the box and the menus.
  for (const auto& expected : std::vector<std::pair<QAccessible::Role, std::string>>{
           {QAccessible::PushButton, "Print"},
           {QAccessible::CheckBox, "More Buttons"},
           {QAccessible::ComboBox, "Zoom"},
           {QAccessible::EditableText, "Zoom"},
           {QAccessible::MenuItem, "About Vistrel..."}})
    EXPECT_TRUE(seen.count(expected)) << expected.second;
}

// Keeps name and value apart: after the text is set to "35%", the name must still be "Zoom" and
// only the value may carry the percentage.
TEST_F(Accessibility, TheZoomBoxIsNamedByWhatItIsAndItsTextIsItsValue) {
  ASSERT_TRUE(StartApp());
  QComboBox* box = ZoomBoxWidget();
  ASSERT_NE(box, nullptr);
  box->setEditText(QStringLiteral("35%"));
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::ComboBox);
  EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), "Zoom");
  EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), "35%");
  // Only this phrase has to occur in the description; other wording around it is free to change.
  EXPECT_NE(iface->text(QAccessible::Description).toStdString().find("applied when the focus leaves the box"),
            std::string::npos);
  EXPECT_TRUE(iface->state().editable);

  // The list and the edit field belong to the box and say the same.
  ASSERT_EQ(iface->childCount(), 2);
  // The child order is fixed, the list at 0 and the edit field at 1, and indexOfChild must agree
  // with it.
  QAccessibleInterface* list = iface->child(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->object(), static_cast<QObject*>(box->view()));
  EXPECT_EQ(iface->indexOfChild(list), 0);
  EXPECT_EQ(list->text(QAccessible::Description), iface->text(QAccessible::Description));
  QAccessibleInterface* edit = iface->child(1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->object(), static_cast<QObject*>(box->lineEdit()));
  EXPECT_EQ(edit->text(QAccessible::Name).toStdString(), "Zoom");
  // Navigation must work upwards too: the edit field's parent is the box itself.
  EXPECT_EQ(edit->parent()->object(), static_cast<QObject*>(box));

  // Opening the list through the interface opens the box's own list.
  ASSERT_TRUE(iface->actionInterface());
  // The action goes through the interface, as assistive technology would trigger it, and both the
  // real list and the reported expanded state must follow.
  iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_TRUE(box->view()->isVisible());
  EXPECT_TRUE(iface->state().expanded);
  // Closes the popup so that it does not stay open past the test.
  box->hidePopup();
}

// The button's tooltip and the action's text must both stay empty, so the name "Print" has to
// reach the accessible interface by another way. Filling in either one to supply the name would
// break this test.
TEST_F(Accessibility, PrintIsNamedWithoutGettingATooltip) {
  ASSERT_TRUE(StartApp());
  QAction* print = ToolBarAction(ID_FILE_PRINT);
  ASSERT_NE(print, nullptr);
  QWidget* button = ToolBarWidget()->widgetForAction(print);
  ASSERT_NE(button, nullptr);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), "Print");
  EXPECT_TRUE(button->toolTip().isEmpty());
  EXPECT_TRUE(print->text().isEmpty());
}
