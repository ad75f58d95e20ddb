// The toolbar: images cut from the strip, disabled buttons for commands nobody
// answers, tooltips, and the zoom box held at its slot wherever the bar goes.
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QMainWindow>
#include <QStatusBar>
#include <QLabel>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "GuiFixture.h"
#include "framework/core/Resources.h"
#include "framework/qt/ToolBarImages.h"
#include "resources/resource.h"

namespace {

// Looks a button up by the command number in its action's data. Gives null when no button carries
// the command, so callers assert on the result before using it.
QAction* ActionFor(QToolBar* bar, UINT nID) {
  for (QAction* action : bar->actions())
    if (!action->isSeparator() && action->data().toUInt() == nID) return action;
  return nullptr;
}

class ToolBarTest : public FrameTest {};

TEST_F(ToolBarTest, CommandsNobodyAnswersAreDisabled) {
  // Buttons get their enabled state from the idle update, so the event loop has to run before the
  // states mean anything.
  RunEventLoopFor(20);
  struct Case {
    UINT nID;
    bool enabled;
  };
  const Case cases[] = {
      {ID_FILE_NEW, true},    {ID_APP_ABOUT, true},   {ID_FILE_PRINT, false},
      {ID_EDIT_CUT, false},   {ID_EDIT_COPY, false},  {ID_EDIT_PASTE, false},
  };
  for (const Case& c : cases) {
    QAction* action = ActionFor(ToolBarWidget(), c.nID);
    ASSERT_NE(action, nullptr) << c.nID;
    EXPECT_EQ(action->isEnabled(), c.enabled) << c.nID;
    // The button widget is checked as well as its action, since the widget is what takes the
    // clicks.
    EXPECT_EQ(ToolBarWidget()->widgetForAction(action)->isEnabled(), c.enabled) << c.nID;
  }
}

TEST_F(ToolBarTest, ButtonsFollowTheirCommandsWhenIdle) {
  QAction* copy = ActionFor(ToolBarWidget(), ID_EDIT_COPY);
  ASSERT_NE(copy, nullptr);
  RunEventLoopFor(20);
  EXPECT_FALSE(copy->isEnabled());
  // Nothing is told of the change: the next idle update has to ask again and find Copy answered.
  Seen().copyAvailable = true;
  RunEventLoopFor(20);
  EXPECT_TRUE(copy->isEnabled());
}

TEST_F(ToolBarTest, ClickingAButtonSendsItsCommand) {
  // A disabled button ignores clicks, so the states are brought up to date before the click.
  RunEventLoopFor(20);
  QAction* fileNew = ActionFor(ToolBarWidget(), ID_FILE_NEW);
  ASSERT_NE(fileNew, nullptr);
  QTest::mouseClick(ToolBarWidget()->widgetForAction(fileNew), Qt::LeftButton);
  EXPECT_EQ(Seen().fileNew, 1);
}

TEST_F(ToolBarTest, ImagesComeFromTheStripAndSeparatorsTakeNone) {
  const BinaryResource* bitmap = FindBitmapResource(IDR_MAINFRAME);
  ASSERT_NE(bitmap, nullptr);
  const QImage strip = LoadButtonStrip(bitmap->data, bitmap->size);
  // Nine images of 16 x 15 side by side: 9 * 16 = 144.
  ASSERT_EQ(strip.size(), QSize(144, 15));
  // The background is transparent, so that disabled buttons are drawn right.
  EXPECT_EQ(qAlpha(strip.pixel(0, 0)), 0);

  // Cut is the seventh item but the fifth button: image 4; About image 8.
  for (auto [nID, image] : {std::pair{ID_EDIT_CUT, 4}, std::pair{ID_APP_ABOUT, 8}, std::pair{ID_FILE_NEW, 0}}) {
    QAction* action = ActionFor(ToolBarWidget(), UINT(nID));
    ASSERT_NE(action, nullptr);
    // Comparing two QImages also compares their formats, and a pixmap may come back premultiplied,
    // so the picture is converted first.
    const QImage shown = action->icon().pixmap(QSize(16, 15)).toImage().convertToFormat(QImage::Format_ARGB32);
    // Image 4 starts at x = 64; image 8 at x = 128, the last 16 columns of the strip.
    const QImage expected = strip.copy(image * 16, 0, 16, 15);
    EXPECT_EQ(shown, expected) << nID;
  }
}

// For desktops scaled by 2 or 3 each picture is there enlarged as well, every
// pixel repeated into a square, so that Qt need not smooth the small one up.
TEST_F(ToolBarTest, EachImageAlsoComesEnlargedTwiceAndThreeTimesPixelByPixel) {
  const BinaryResource* bitmap = FindBitmapResource(IDR_MAINFRAME);
  ASSERT_NE(bitmap, nullptr);
  const QImage strip = LoadButtonStrip(bitmap->data, bitmap->size);
  const std::vector<QIcon> icons = CutButtonImages(strip, SIZE{16, 15});
  ASSERT_EQ(icons.size(), 9u);
  for (int scale : {2, 3}) {
    for (int n : {0, 4, 8}) {
      SCOPED_TRACE(testing::Message() << "image " << n << " x" << scale);
      const QImage small = strip.copy(n * 16, 0, 16, 15);
      // With the ratio given as 1.0 the size asked for is in real pixels: 32 x 30 at scale 2, 48 x
      // 45 at scale 3.
      const QImage big = icons[std::size_t(n)].pixmap(QSize(16, 15) * scale, 1.0).toImage().convertToFormat(
          QImage::Format_ARGB32);
      ASSERT_EQ(big.size(), QSize(16, 15) * scale);
      // Differences are counted so that a bad image fails once, not once per pixel. Integer
      // division maps each square back to its source: at scale 3, columns 3, 4 and 5 all compare
      // with column 1.
      int differ = 0;
      for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x) differ += big.pixel(x, y) != small.pixel(x / scale, y / scale);
      EXPECT_EQ(differ, 0);
    }
  }
}

TEST_F(ToolBarTest, TooltipsAreTheTextAfterTheLineFeed) {
  EXPECT_EQ(ActionFor(ToolBarWidget(), ID_FILE_OPEN)->toolTip(), QStringLiteral("Open"));
  EXPECT_EQ(ActionFor(ToolBarWidget(), ID_EDIT_CUT)->toolTip(), QStringLiteral("Cut"));
  // Print has no string at all: no tip.
  EXPECT_TRUE(ActionFor(ToolBarWidget(), ID_FILE_PRINT)->toolTip().isEmpty());
}

TEST_F(ToolBarTest, PointerOverAButtonShowsItsPromptDisabledOrNot) {
  // The prompt appears in this label, found by its object name; it must show the idle text first,
  // or the return to it at the end would prove nothing.
  QLabel* message = StatusBarWidget()->findChild<QLabel*>(QStringLiteral("pane-0"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), QStringLiteral("Ready"));
  // Away from the bar: only the events sent below come to its buttons.
  QTest::mouseMove(ViewWidget(), QPoint(100, 100));
  RunEventLoopFor(20);
  QWidget* cut = ToolBarWidget()->widgetForAction(ActionFor(ToolBarWidget(), ID_EDIT_CUT));
  ASSERT_FALSE(cut->isEnabled());
  // The three positions are the same point relative to the button, to its window and to the
  // screen.
  QEnterEvent enter(QPointF(5, 5), cut->mapTo(cut->window(), QPointF(5, 5)), cut->mapToGlobal(QPointF(5, 5)));
  // sendEvent delivers before it returns, so the label can be read without running the event loop.
  QApplication::sendEvent(cut, &enter);
  EXPECT_EQ(message->text(), QStringLiteral("Cut the selection and put it on the Clipboard"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(cut, &leave);
  EXPECT_EQ(message->text(), QStringLiteral("Ready"));
}

TEST_F(ToolBarTest, ZoomBoxCoversTheSlotAndStaysWhenTheBarMoves) {
  QToolBar* bar = ToolBarWidget();
  QComboBox* box = ZoomBoxWidget();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->parentWidget(), bar);
  RECT slot{};
  // GetItemRect takes an item's position in the bar, not a command, and separators count: 2 is
  // Save, 4 the slot, 5 the separator before Cut.
  m_pFrame->m_wndToolBar.GetItemRect(4, &slot);
  EXPECT_EQ(slot.right - slot.left, 80);
  EXPECT_EQ(box->geometry().x(), slot.left);
  // The box sits two pixels below the top of its slot, while its left edge and width match the
  // slot exactly.
  EXPECT_EQ(box->geometry().y(), slot.top + 2);
  EXPECT_EQ(box->width(), 80);
  // The slot lies between the Save button and Cut's separator.
  RECT save{}, separator{};
  m_pFrame->m_wndToolBar.GetItemRect(2, &save);
  m_pFrame->m_wndToolBar.GetItemRect(5, &separator);
  // Something must separate Save from the slot, hence the strict comparison; the slot's right edge
  // may touch the separator.
  EXPECT_LT(save.right, slot.left);
  EXPECT_LE(slot.right, separator.left);
  EXPECT_EQ(box->currentText(), QStringLiteral("100%"));

  // The position is relative to the bar, the box's parent, so moving the bar alone does not change
  // it. A new layout for the vertical bar could, and that is what is checked after the move.
  const QPoint before = box->pos();
  FrameWidget()->addToolBar(Qt::LeftToolBarArea, bar);
  RunEventLoopFor(20);
  EXPECT_EQ(box->pos(), before);
  EXPECT_TRUE(bar->isMovable());
  EXPECT_TRUE(bar->isFloatable());
  EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
}

TEST_F(ToolBarTest, HidingTheBarThroughTheViewMenuHidesTheBox) {
  RunEventLoopFor(20);
  // The command toggles the bar: sent once it hides it, sent again it brings it back. The box is a
  // child widget of the bar, so it goes and returns with it.
  m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
  EXPECT_FALSE(ToolBarWidget()->isVisible());
  EXPECT_FALSE(ZoomBoxWidget()->isVisible());
  // The framework's own window object has to agree with the Qt widget about being hidden.
  EXPECT_FALSE(m_pFrame->m_wndToolBar.IsWindowVisible());
  m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
  EXPECT_TRUE(ZoomBoxWidget()->isVisible());
}

}  // namespace
