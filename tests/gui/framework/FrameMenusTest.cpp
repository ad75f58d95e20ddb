// The frame's menu bar, accelerators and prompts, dropped files and the key
// table behind the accelerators.
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include "GuiFixture.h"
#include "framework/core/Native.h"
#include "framework/qt/KeyMapping.h"
#include "resources/resource.h"

namespace {

// Compares the whole text, ampersand included. Returns null when no entry with that title opens a
// menu.
QMenu* MenuTitled(QMainWindow* window, const QString& title) {
  for (QAction* action : window->menuBar()->actions())
    if (action->menu() && action->text() == title) return action->menu();
  return nullptr;
}

// The command number is kept in the action's data. The first match in menu order is returned and
// submenus are not searched; separators are skipped because they carry no command.
QAction* ItemFor(QMenu* menu, UINT nID) {
  for (QAction* action : menu->actions())
    if (!action->isSeparator() && action->data().toUInt() == nID) return action;
  return nullptr;
}

class FrameMenusTest : public FrameTest {
 protected:
  QLabel* MessagePane() const { return StatusBarWidget()->findChild<QLabel*>(QStringLiteral("pane-0")); }
};

TEST_F(FrameMenusTest, MenuBarFollowsTheResource) {
  QStringList titles;
  for (QAction* action : FrameWidget()->menuBar()->actions()) titles.append(action->text());
  EXPECT_EQ(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"),
                                 QStringLiteral("&Help")}));
  QMenu* file = MenuTitled(FrameWidget(), QStringLiteral("&File"));
  ASSERT_NE(file, nullptr);
  QStringList items;
  // Separators become "-", so that a single comparison covers the texts, their order and the
  // grouping.
  for (QAction* action : file->actions()) items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(items, (QStringList{QStringLiteral("&New\tCtrl+N"), QStringLiteral("&Open...\tCtrl+O"),
                                QStringLiteral("&Save\tCtrl+S"), QStringLiteral("Save &As..."), QStringLiteral("-"),
                                QStringLiteral("Recent File"), QStringLiteral("-"), QStringLiteral("E&xit")}));
  EXPECT_FALSE(ItemFor(file, ID_FILE_MRU_FILE1)->isEnabled());
}

TEST_F(FrameMenusTest, OpeningAMenuAsksForItsStates) {
  QMenu* edit = MenuTitled(FrameWidget(), QStringLiteral("&Edit"));
  QMenu* view = MenuTitled(FrameWidget(), QStringLiteral("&View"));
  ASSERT_TRUE(edit && view);
  // The signal alone triggers the update of the states, so the menu need not be popped up.
  emit edit->aboutToShow();
  EXPECT_FALSE(ItemFor(edit, ID_EDIT_CUT)->isEnabled());
  EXPECT_FALSE(ItemFor(edit, ID_EDIT_COPY)->isEnabled());
  // The flag by itself does not touch the menu. The item's state is brought up to date at the next
  // aboutToShow, hence the second emit before it is read.
  Seen().copyAvailable = true;
  emit edit->aboutToShow();
  EXPECT_TRUE(ItemFor(edit, ID_EDIT_COPY)->isEnabled());
  emit view->aboutToShow();
  EXPECT_TRUE(ItemFor(view, ID_VIEW_TOOLBAR)->isChecked());
  // SendMessage returns after the command has run, so no turn of the event loop is needed before
  // the menu is asked again.
  m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
  emit view->aboutToShow();
  EXPECT_FALSE(ItemFor(view, ID_VIEW_STATUS_BAR)->isChecked());
}

TEST_F(FrameMenusTest, RecentFilesTakeThePlaceOfTheGrayedItem) {
  QMenu* file = MenuTitled(FrameWidget(), QStringLiteral("&File"));
  NativeFrame* native = m_pFrame->GetNativeFrame();
  native->SetRecentFiles({"&1 /tmp/a.bmp", "&2 /tmp/b.bmp"});
  // The first recent file may reuse the placeholder's command number, so finding a visible item
  // under it is no error. Only the combination of visible and still reading "Recent File" is
  // refused.
  EXPECT_FALSE(ItemFor(file, ID_FILE_MRU_FILE1)->isVisible() && ItemFor(file, ID_FILE_MRU_FILE1)->text() == "Recent File");
  QStringList shown;
  for (QAction* action : file->actions())
    if (action->isVisible() && !action->isSeparator()) shown.append(action->text());
  // New, Open, Save and Save As take positions 0 to 3 once separators are left out, so the recent
  // files start at 4.
  EXPECT_EQ(shown.mid(4, 3), (QStringList{QStringLiteral("&1 /tmp/a.bmp"), QStringLiteral("&2 /tmp/b.bmp"),
                                          QStringLiteral("E&xit")}));
  native->SetRecentFiles({});
  shown.clear();
  for (QAction* action : file->actions())
    if (action->isVisible() && !action->isSeparator()) shown.append(action->text());
  // Without a length, mid(4) runs to the end of the list, so a recent file left over anywhere
  // behind the placeholder would fail too.
  EXPECT_EQ(shown.mid(4), (QStringList{QStringLiteral("Recent File"), QStringLiteral("E&xit")}));
}

TEST_F(FrameMenusTest, AcceleratorsSendTheirCommandsAndDisabledOnesDoNothing) {
  QTest::keyClick(FrameWidget(), Qt::Key_N, Qt::ControlModifier);
  // Read without turning the event loop: the command has to arrive during the key click itself.
  EXPECT_EQ(Seen().fileNew, 1);
  // Cut has no handler: the key is taken and nothing happens.
  QTest::keyClick(FrameWidget(), Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(FrameWidget(), Qt::Key_F6);
  EXPECT_EQ(Seen().fileNew, 1);
  EXPECT_TRUE(IsLiveWindow(m_pFrame));
}

TEST_F(FrameMenusTest, PointerOverADisabledItemShowsItsPrompt) {
  QMenu* edit = MenuTitled(FrameWidget(), QStringLiteral("&Edit"));
  // Over the view, so that nothing else is under the pointer when it closes.
  edit->popup(ViewWidget()->mapToGlobal(QPoint(100, 100)));
  // The menu must be on screen before its items have a reliable geometry and the pointer can be
  // moved over them.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
  QAction* cut = ItemFor(edit, ID_EDIT_CUT);
  // An enabled item would prove nothing here, so the test stops if Cut has become available.
  ASSERT_FALSE(cut->isEnabled());
  // actionGeometry is in the menu's own coordinates, which is also what mouseMove expects.
  QTest::mouseMove(edit, edit->actionGeometry(cut).center());
  RunEventLoopFor(10);
  EXPECT_EQ(MessagePane()->text(), QStringLiteral("Cut the selection and put it on the Clipboard"));
  edit->hide();
  RunEventLoopFor(10);
  EXPECT_EQ(MessagePane()->text(), QStringLiteral("Ready"));
}

TEST_F(FrameMenusTest, LockKeyPanesHaveFixedWidthsAndAreBlankOffscreen) {
  // Pane 0 holds the messages and is left out; the lock keys have panes 1 to 3.
  for (int pane = 1; pane <= 3; ++pane) {
    auto* label = StatusBarWidget()->findChild<QLabel*>(QStringLiteral("pane-%1").arg(pane));
    ASSERT_NE(label, nullptr) << pane;
    // Equal minimum and maximum widths keep the layout from resizing the pane when its text comes
    // and goes.
    EXPECT_EQ(label->minimumWidth(), label->maximumWidth()) << pane;
    EXPECT_GT(label->width(), 0) << pane;
    // On a real desktop a lock key may be on while the test runs, so the text is checked only on
    // the offscreen platform.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
      EXPECT_TRUE(label->text().isEmpty()) << pane;
    }
  }
}

TEST_F(FrameMenusTest, DroppedFilesReachTheFrame) {
  m_pFrame->DragAcceptFiles(TRUE);
  QMimeData mime;
  // The space is there on purpose: a URL may encode it, but the frame must receive the plain path.
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dropped page.bmp"))});
  const QPoint at(50, 50);
  // A drop follows an accepted enter, so both events are sent in that order. They only point to
  // mime, which has to outlive them.
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(FrameWidget(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(FrameWidget(), &drop);
  // Gives the drop time to reach the frame in case it is passed on through the event queue. The
  // ASSERT on the size then guards the access to element 0.
  RunEventLoopFor(10);
  ASSERT_EQ(Seen().dropped.size(), 1u);
  EXPECT_STREQ(Seen().dropped[0], "/tmp/dropped page.bmp");
}

TEST_F(FrameMenusTest, CloseBoxAsksTheFrameworkWhichDestroysTheFrame) {
  FrameWidget()->close();
  // The frame may be destroyed in a later turn of the loop than the close request. Afterwards
  // m_pFrame is only handed to IsLiveWindow and not used as an object.
  RunEventLoopFor(10);
  EXPECT_FALSE(IsLiveWindow(m_pFrame));
}

TEST(KeyMapping, AcceleratorEntriesBecomeKeySequences) {
  struct Case {
    AcceleratorResource entry;
    QKeySequence expected;
  };
  // Letters and digits have their ASCII codes as virtual keys, so 'N' with FVIRTKEY and FCONTROL
  // gives Ctrl+N. Without FVIRTKEY the same 'N' is a character code and gives an empty sequence,
  // as an unknown key does. The command number is 1 throughout, since it has no part in the
  // result.
  const Case cases[] = {
      {{FVIRTKEY | FCONTROL, 'N', 1}, QKeySequence(Qt::CTRL | Qt::Key_N)},
      {{FVIRTKEY | FALT, VK_BACK, 1}, QKeySequence(Qt::ALT | Qt::Key_Backspace)},
      {{FVIRTKEY | FSHIFT, VK_DELETE, 1}, QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
      {{FVIRTKEY | FCONTROL, VK_INSERT, 1}, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
      {{FVIRTKEY, VK_F6, 1}, QKeySequence(Qt::Key_F6)},
      {{FVIRTKEY | FSHIFT, VK_F6, 1}, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
      {{FVIRTKEY | FCONTROL | FSHIFT, '7', 1}, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_7)},
      {{FVIRTKEY, 0x61, 1}, QKeySequence(Qt::KeypadModifier | Qt::Key_1)},  // keypad 1
      {{FVIRTKEY, 0xBD, 1}, QKeySequence(Qt::Key_Minus)},
      {{FVIRTKEY, 0x07, 1}, QKeySequence()},  // no such key
      {{FCONTROL, 'N', 1}, QKeySequence()},    // a character entry
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeySequenceForAccelerator(c.entry), c.expected) << c.entry.key;
}

}  // namespace
