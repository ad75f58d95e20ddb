// The keyboard and the accessibility names of the running viewer: which keys
// reach which commands, which commands are shown disabled, how the focus gets
// into the zoom box, and what a screen reader is told. (The same keys pressed
// through a real X server: tests/e2e/KeyboardTest.cpp.)
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "PatternViewer.h"
#include "framework/qt/QtTesting.h"
#include "resources/resource.h"
#include "tests/support/viewer/RunningViewer.h"

using namespace highdpi;
using namespace running_viewer;

namespace {

struct Accelerator {
  const char* keys;
  UINT nID;
};

// The program's thirteen accelerators.
const Accelerator kAccelerators[] = {
    {"Ctrl+N", ID_FILE_NEW},         {"Ctrl+O", ID_FILE_OPEN},       {"Ctrl+S", ID_FILE_SAVE},
    {"Ctrl+Z", ID_EDIT_UNDO},        {"Ctrl+X", ID_EDIT_CUT},        {"Ctrl+C", ID_EDIT_COPY},
    {"Ctrl+V", ID_EDIT_PASTE},       {"Alt+Backspace", ID_EDIT_UNDO}, {"Shift+Del", ID_EDIT_CUT},
    {"Ctrl+Ins", ID_EDIT_COPY},      {"Shift+Ins", ID_EDIT_PASTE},   {"F6", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},
};

// The frame's action that a key sequence triggers; NULL when none.
QAction* ActionForKeys(const QKeySequence& keys) {
  QMainWindow* frame = FrameWidget();
  if (!frame) return nullptr;
  for (QAction* action : frame->findChildren<QAction*>())
    if (action->shortcuts().contains(keys)) return action;
  return nullptr;
}

// Opening a menu brings its items' states up to date first.
void OpenMenuOf(QAction* item) {
  if (auto* menu = qobject_cast<QMenu*>(item->parent())) emit menu->aboutToShow();
}

class KeyboardAtScale2 : public ::testing::Test {
 protected:
  void SetUp() override {
    ReopenPattern();
    ASSERT_NE(FrameWidget(), nullptr);
  }
  void TearDown() override { qt_testing::SetFileDialogResponder({}); }
};

}  // namespace

TEST_F(KeyboardAtScale2, EachAcceleratorIsBoundToItsCommand) {
  for (const Accelerator& a : kAccelerators) {
    SCOPED_TRACE(a.keys);
    QAction* action = ActionForKeys(QKeySequence(QString::fromLatin1(a.keys)));
    ASSERT_NE(action, nullptr) << "no action takes the keys";
    EXPECT_EQ(action->data().toUInt(), a.nID);
    EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
  }
}

TEST_F(KeyboardAtScale2, CtrlOAsksForAFileAndCtrlNEmptiesTheDocument) {
  int asked = 0;
  QString filter;
  qt_testing::SetFileDialogResponder([&](QFileDialog& dialog, QString&) {
    ++asked;
    filter = dialog.nameFilters().value(0);
    return false;
  });
  QTest::keyClick(FrameWidget(), Qt::Key_O, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(filter.toStdString(), "Bitmap Files (*.bmp)");

  QTest::keyClick(FrameWidget(), Qt::Key_N, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(FrameWidget()->windowTitle().toStdString(), "Untitled - Vistrel");
}

TEST_F(KeyboardAtScale2, CommandsNobodyAnswersAreShownDisabled) {
  for (UINT nID : {UINT(ID_FILE_SAVE), UINT(ID_EDIT_UNDO), UINT(ID_EDIT_CUT), UINT(ID_EDIT_COPY), UINT(ID_EDIT_PASTE)}) {
    SCOPED_TRACE(nID);
    QAction* item = MenuAction(nID);
    ASSERT_NE(item, nullptr);
    OpenMenuOf(item);
    EXPECT_FALSE(item->isEnabled());
  }
  Settle();  // the idle update of the toolbar
  for (UINT nID : {UINT(ID_FILE_SAVE), UINT(ID_EDIT_CUT), UINT(ID_EDIT_COPY), UINT(ID_EDIT_PASTE), UINT(ID_FILE_PRINT)}) {
    SCOPED_TRACE(nID);
    QAction* button = ToolBarAction(nID);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
  }
  for (UINT nID : {UINT(ID_FILE_NEW), UINT(ID_FILE_OPEN), UINT(ID_APP_ABOUT)}) {
    SCOPED_TRACE(nID);
    ASSERT_NE(ToolBarAction(nID), nullptr);
    EXPECT_TRUE(ToolBarAction(nID)->isEnabled());
  }
}

TEST_F(KeyboardAtScale2, MenusCarryTheirMnemonics) {
  QStringList titles;
  for (QAction* action : FrameWidget()->menuBar()->actions()) titles << action->text();
  EXPECT_EQ(titles.join(u' ').toStdString(), "&File &Edit &View &Help");
  ASSERT_NE(MenuAction(ID_APP_EXIT), nullptr);
  EXPECT_EQ(MenuAction(ID_APP_EXIT)->text().toStdString(), "E&xit");
}

TEST_F(KeyboardAtScale2, TabFromTheViewReachesTheZoomBox) {
  QWidget* view = ViewWidget();
  QComboBox* box = ZoomBoxWidget();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  Settle();
  ASSERT_TRUE(view->hasFocus());
  QTest::keyClick(view, Qt::Key_Tab);
  Settle();
  EXPECT_TRUE(box->hasFocus() || (box->lineEdit() && box->lineEdit()->hasFocus()));
}

TEST_F(KeyboardAtScale2, ViewAndButtonsHaveAccessibleNames) {
  ASSERT_NE(ViewWidget(), nullptr);
  EXPECT_FALSE(ViewWidget()->accessibleName().isEmpty()) << "the view has no accessible name";
  // What a screen reader says for each button with a prompt. (The Print
  // button has none, by design: no tooltip, no name.)
  for (UINT nID : {UINT(ID_FILE_NEW), UINT(ID_FILE_OPEN), UINT(ID_FILE_SAVE), UINT(ID_EDIT_CUT), UINT(ID_EDIT_COPY),
                   UINT(ID_EDIT_PASTE), UINT(ID_APP_ABOUT)}) {
    SCOPED_TRACE(nID);
    QAction* action = ToolBarAction(nID);
    ASSERT_NE(action, nullptr);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(ToolBarWidget()->widgetForAction(action));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->text(QAccessible::Name).isEmpty());
  }
}

// The zoom box has no label beside it: unnamed, a screen reader would announce
// a bare editable combo box.
TEST_F(KeyboardAtScale2, ZoomBoxHasAnAccessibleName) {
  ASSERT_NE(ZoomBoxWidget(), nullptr);
  EXPECT_FALSE(ZoomBoxWidget()->accessibleName().isEmpty());
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(ZoomBoxWidget());
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->text(QAccessible::Name).isEmpty());
}
