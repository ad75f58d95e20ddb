// The zoom box reports each real loss of the keyboard focus once, and never
// for its own list or the menu bar.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include "GuiFixture.h"

namespace {

class ZoomBoxFocusTest : public FrameTest {
 protected:
  void FocusBox() {
    ZoomBoxWidget()->setFocus(Qt::TabFocusReason);
    RunEventLoopFor(10);
    ASSERT_TRUE(ZoomBoxWidget()->hasFocus());
  }
  void ClickView() {
    QTest::mouseClick(ViewWidget(), Qt::LeftButton, {}, QPoint(20, 20));
    RunEventLoopFor(10);
  }
};

TEST_F(ZoomBoxFocusTest, FrameStartsWithTheFocusInTheView) {
  RunEventLoopFor(10);
  EXPECT_TRUE(ViewWidget()->hasFocus());
  EXPECT_EQ(Seen().zoomBoxKillFocus, 0);
}

TEST_F(ZoomBoxFocusTest, ClickIntoTheViewFiresOncePerLoss) {
  FocusBox();
  EXPECT_EQ(Seen().zoomBoxKillFocus, 0);
  ClickView();
  EXPECT_TRUE(ViewWidget()->hasFocus());
  EXPECT_EQ(Seen().zoomBoxKillFocus, 1);
  // The view has the focus already: no second notification.
  ClickView();
  EXPECT_EQ(Seen().zoomBoxKillFocus, 1);
  FocusBox();
  ClickView();
  EXPECT_EQ(Seen().zoomBoxKillFocus, 2);
}

// The view and the box are the window's two tab stops: Tab out of the box is
// a real loss (into the view), Tab out of the view none.
TEST_F(ZoomBoxFocusTest, TabOutOfTheBoxFiresOncePerLoss) {
  RunEventLoopFor(10);
  ASSERT_TRUE(ViewWidget()->hasFocus());
  const auto pressTab = [] {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    RunEventLoopFor(10);
  };
  for (int loss = 1; loss <= 2; ++loss) {
    SCOPED_TRACE(loss);
    pressTab();
    ASSERT_TRUE(ZoomBoxWidget()->hasFocus());
    EXPECT_EQ(Seen().zoomBoxKillFocus, loss - 1);
    // Enter is no loss: the box keeps the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    RunEventLoopFor(10);
    EXPECT_EQ(Seen().zoomBoxKillFocus, loss - 1);
    pressTab();
    EXPECT_TRUE(ViewWidget()->hasFocus());
    EXPECT_EQ(Seen().zoomBoxKillFocus, loss);
  }
}

TEST_F(ZoomBoxFocusTest, OwnListAndMenuBarAreNoLoss) {
  FocusBox();
  QComboBox* box = ZoomBoxWidget();
  box->showPopup();
  RunEventLoopFor(10);
  ASSERT_TRUE(box->view()->isVisible());
  // Pick "50%" from the list with the keys.
  for (int i = 0; i < 5; ++i) QTest::keyClick(box->view(), Qt::Key_Down);
  QTest::keyClick(box->view(), Qt::Key_Return);
  RunEventLoopFor(10);
  EXPECT_FALSE(box->view()->isVisible());
  EXPECT_EQ(box->currentText(), QStringLiteral("50%"));
  EXPECT_EQ(Seen().zoomBoxKillFocus, 0);

  // Alt gives the menu bar the focus this way.
  FrameWidget()->menuBar()->setFocus(Qt::MenuBarFocusReason);
  RunEventLoopFor(10);
  EXPECT_FALSE(box->hasFocus());
  EXPECT_EQ(Seen().zoomBoxKillFocus, 0);

  // Still armed: the next real loss counts.
  box->setFocus(Qt::MenuBarFocusReason);
  ClickView();
  EXPECT_EQ(Seen().zoomBoxKillFocus, 1);
}

TEST_F(ZoomBoxFocusTest, SwitchingWindowsIsALoss) {
  FocusBox();
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  RunEventLoopFor(10);
  EXPECT_EQ(Seen().zoomBoxKillFocus, 1);
  other.hide();
}

TEST_F(ZoomBoxFocusTest, ClosingTheWindowWithTheFocusInTheBoxReportsNothing) {
  FocusBox();
  m_pFrame->SendMessage(WM_CLOSE);
  RunEventLoopFor(10);
  EXPECT_FALSE(IsLiveWindow(m_pFrame));
  EXPECT_EQ(Seen().zoomBoxKillFocus, 0);
}

TEST_F(ZoomBoxFocusTest, TypedTextStaysAsTyped) {
  FocusBox();
  QComboBox* box = ZoomBoxWidget();
  box->clearEditText();
  // No completion turns "5" into "50%", and Enter adds nothing to the list.
  QTest::keyClicks(box, QStringLiteral("5"));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(box->currentText(), QStringLiteral("5"));
  EXPECT_EQ(box->count(), 8);
  CString text;
  m_pFrame->m_wndZoomBox.GetWindowText(text);
  EXPECT_STREQ(text, "5");
}

}  // namespace
