// The zoom box as the user works it: picking or typing does nothing until the
// focus leaves the box; the click into the view applies the text.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "ShellTest.h"
#include "document/VistrelDoc.h"
#include "framework/qt/QtTesting.h"

using namespace shell_test;

namespace {

// Picks a list entry with the keyboard, as from the drop-down list: the box
// has the focus, and Down moves one entry on.
void PickEntry(int nIndex) {
  QComboBox* box = ZoomBoxWidget();
  ClickIntoZoomBox();
  while (box->currentIndex() < nIndex) QTest::keyClick(box, Qt::Key_Down);
  Settle();
}

void TypeIntoZoomBox(const char* text) {
  QComboBox* box = ZoomBoxWidget();
  ClickIntoZoomBox();
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), QString::fromLatin1(text));
  Settle();
}

// A key pressed where the keyboard focus is, as the user presses it.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "nothing has the keyboard focus";
  QTest::keyClick(focus, key, modifiers);
  Settle();
}

bool ZoomBoxHasFocus() {
  QComboBox* box = ZoomBoxWidget();
  return box && (box->hasFocus() || (box->lineEdit() && box->lineEdit()->hasFocus()));
}

}  // namespace

class Zoom : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(StartApp({picture_.path()}));
    ASSERT_NE(ZoomBoxWidget(), nullptr);
    ASSERT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  }

  MonoPicture picture_;
};

TEST_F(Zoom, HalvesThePictureOnlyOnceTheFocusLeavesTheBox) {
  PickEntry(5);
  ASSERT_EQ(ZoomBoxWidget()->currentText().toStdString(), "50%");
  // The box still has the focus: nothing is applied yet.
  EXPECT_TRUE(ZoomBoxWidget()->hasFocus());
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");

  ClickIntoView();
  EXPECT_TRUE(ViewWidget()->hasFocus());
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::ExpectedHalf(), ViewBackground()), "");
  EXPECT_EQ(ZoomBoxWidget()->currentText().toStdString(), "50%");

  // A percentage above 100 changes nothing: the half-size picture stays.
  TypeIntoZoomBox("200%");
  ClickIntoView();
  EXPECT_EQ(ZoomBoxWidget()->currentText().toStdString(), "200%");
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::ExpectedHalf(), ViewBackground()), "");

  // A text without a number gives an empty reduction: the view paints nothing.
  TypeIntoZoomBox("abc");
  ClickIntoView();
  EXPECT_EQ(CompareWithView(GrabView(), QImage(), ViewBackground()), "");
  EXPECT_TRUE(MessageBoxTexts().empty());
}

// The box applies its text when it loses the focus, so it must not hold the
// focus before the user gives it: otherwise the first click into the view
// would replace the picture as opened by its grey copy.
class ZoomFocus : public ShellTest {};

TEST_F(ZoomFocus, AClickIntoTheViewWithoutTouchingTheBoxChangesNothing) {
  MonoPicture picture(MonoPicture::Palette::BlackIsSet);
  ASSERT_TRUE(StartApp({picture.path()}));
  const QImage expected = MonoPicture::Expected(MonoPicture::Palette::BlackIsSet);
  ASSERT_EQ(CompareWithView(GrabView(), expected, ViewBackground()), "");
  EXPECT_FALSE(ZoomBoxWidget()->hasFocus());

  ClickIntoView();
  EXPECT_EQ(CompareWithView(GrabView(), expected, ViewBackground()), "");
}

TEST_F(Zoom, AFileOpenedAfterAReductionIsShownUnreduced) {
  PickEntry(5);
  ClickIntoView();
  ASSERT_EQ(CompareWithView(GrabView(), MonoPicture::ExpectedHalf(), ViewBackground()), "");

  MonoPicture other;
  qt_testing::SetFileDialogResponder([&](QFileDialog&, QString& path) {
    path = QString::fromStdString(other.path());
    return true;
  });
  ASSERT_NE(MenuAction(ID_FILE_OPEN), nullptr);
  MenuAction(ID_FILE_OPEN)->trigger();
  Settle();
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  EXPECT_EQ(ZoomBoxWidget()->currentText().toStdString(), "50%");
}

// Without the mouse: Tab into the box, type, Enter (which applies nothing),
// then Tab on into the view, which takes the focus and so applies the text.
TEST_F(Zoom, TabOutOfTheBoxIntoTheViewAppliesTheTypedText) {
  ASSERT_TRUE(ViewWidget()->hasFocus());
  PressKey(Qt::Key_Tab);
  ASSERT_TRUE(ZoomBoxHasFocus());
  ZoomBoxWidget()->lineEdit()->selectAll();
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50%"));
  PressKey(Qt::Key_Return);
  EXPECT_TRUE(ZoomBoxHasFocus());
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");

  PressKey(Qt::Key_Tab);
  EXPECT_TRUE(ViewWidget()->hasFocus());
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::ExpectedHalf(), ViewBackground()), "");
  EXPECT_EQ(ZoomBoxWidget()->currentText().toStdString(), "50%");
}

// Shift+Tab goes the other way round the same two stops: back into the box,
// and out of it to the view again.
TEST_F(Zoom, ShiftTabOutOfTheBoxAlsoAppliesTheText) {
  PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(ZoomBoxHasFocus());
  ZoomBoxWidget()->lineEdit()->selectAll();
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50%"));
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(ViewWidget()->hasFocus());
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::ExpectedHalf(), ViewBackground()), "");
}
