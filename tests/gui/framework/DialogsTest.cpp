// Message boxes, the Open dialog's set-up and dialogs built from templates.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "GuiFixture.h"
#include "framework/core/App.h"
#include "framework/core/Dialog.h"
#include "framework/core/Document.h"
#include "framework/core/Resources.h"
#include "framework/qt/DialogWidget.h"
#include "framework/qt/QtTesting.h"
#include "resources/resource.h"

namespace {

// Runs `inspect` on the modal window as soon as it is up.
template <typename Inspect>
void WhenModal(Inspect inspect) {
  // The zero-delay timer fires only once an event loop turns, and the modal call under test runs
  // its own. So WhenModal has to come before that call, and the callback then runs inside it,
  // while the test body is still waiting. The callback may therefore hold references to the test's
  // locals. The pointer is null if no modal window is up.
  QTimer::singleShot(0, [inspect] {
    QWidget* modal = QApplication::activeModalWidget();
    inspect(modal);
  });
}

class DialogsTest : public FrameTest {};

TEST_F(DialogsTest, MessageBoxHasOnlyOkNoIconAndTheTextAsGiven) {
  bool seen = false;
  WhenModal([&seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // A failed ASSERT leaves only the lambda, not the test. That is why seen is set after the cast
    // and checked again once the call has returned.
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Vistrel"));
    EXPECT_EQ(box->text(), QStringLiteral("Cannot open <b>page</b>.bmp"));
    // With Qt's automatic format the tags in the file name could be taken as markup and vanish
    // from the message.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // The click ends the box's event loop; AfxMessageBox returns only after it.
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(AfxMessageBox("Cannot open <b>page</b>.bmp", MB_OK), IDOK);
  EXPECT_TRUE(seen);
}

TEST_F(DialogsTest, EscapeOnAMessageBoxIsItsOkButton) {
  // QMessageBox takes its only button as the escape button, so the result is IDOK and not a cancel
  // code.
  WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_EQ(AfxMessageBox("Only monochrome bitmaps are supported", MB_OK), IDOK);
}

TEST_F(DialogsTest, OpenDialogOffersBitmapsWithTheirExtension) {
  bool asked = false;
  // The responder plays the user: it examines the dialog, fills in the path and returns true for a
  // choice, false for Cancel.
  qt_testing::SetFileDialogResponder([&asked](QFileDialog& dialog, QString& path) {
    asked = true;
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.nameFilters(), (QStringList{QStringLiteral("Bitmap Files (*.bmp)"), QStringLiteral("All Files (*)")}));
    EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("Bitmap Files (*.bmp)"));
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("bmp"));
    path = QStringLiteral("/tmp/p\u00e4ge.bmp");
    return true;
  });
  CString path;
  const BOOL chosen = AfxGetApp()->DoPromptFileName(path, nullptr, TRUE, AfxGetApp()->GetFirstDocTemplate());
  // The responder holds a reference to asked, so it must be gone before this test's locals are.
  qt_testing::SetFileDialogResponder(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(chosen);
  // U+00E4 arrives as the two UTF-8 bytes C3 A4. The g ends the hex escape, since it is no hex
  // digit.
  EXPECT_STREQ(path, "/tmp/p\xc3\xa4ge.bmp");
}

TEST_F(DialogsTest, CancelledFileDialogChoosesNothing) {
  qt_testing::SetFileDialogResponder([](QFileDialog&, QString&) { return false; });
  CString path("unchanged");
  const BOOL chosen = AfxGetApp()->DoPromptFileName(path, nullptr, TRUE, nullptr);
  qt_testing::SetFileDialogResponder(nullptr);
  EXPECT_FALSE(chosen);
}

TEST_F(DialogsTest, AboutTemplateIsLaidOutInDialogUnits) {
  const DialogResource* about = FindDialogResource(IDD_ABOUTBOX);
  ASSERT_NE(about, nullptr);
  bool seen = false;
  WhenModal([&seen, about](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    seen = true;
    const DialogUnits units = DialogUnitsFor(dialog->font());
    // With a width of 0 every horizontal measure would be 0 and the comparisons below would prove
    // little.
    ASSERT_GT(units.avgCharWidth, 0);
    EXPECT_EQ(dialog->size(), QSize(units.X(217), units.Y(55)));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(about->caption));
    EXPECT_EQ(dialog->font().family(), QApplication::font().family());

    // The button is found by its control number, and IDOK is 1.
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("control-1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), QRect(units.X(178), units.Y(7), units.X(32), units.Y(14)));
    bool hasIcon = false, hasVersion = false;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      hasIcon |= !label->pixmap().isNull();
      hasVersion |= label->text() == QStringLiteral("Vistrel Version 1.0");
    }
    EXPECT_TRUE(hasIcon);
    EXPECT_TRUE(hasVersion);
    ok->click();
  });
  CDialog dialog(IDD_ABOUTBOX);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(seen);
}

TEST_F(DialogsTest, EscapeAndTheCloseBoxCancelADialog) {
  WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  CDialog byEscape(IDD_ABOUTBOX);
  EXPECT_EQ(byEscape.DoModal(), IDCANCEL);

  // Closing a QDialog rejects it, which must come back as IDCANCEL just as Escape does. The timer
  // fires once, so this second dialog needs its own.
  WhenModal([](QWidget* modal) { modal->close(); });
  CDialog byCloseBox(IDD_ABOUTBOX);
  EXPECT_EQ(byCloseBox.DoModal(), IDCANCEL);
}

TEST(DialogUnits, ScaleByTheFontsAverageWidthAndHeight) {
  // A horizontal unit is a quarter of the average width, a vertical one an eighth of the height:
  // 217 * 6 / 4 = 325.5 and 55 * 13 / 8 = 89.375, each rounded to the nearest pixel.
  const DialogUnits units{6, 13};
  EXPECT_EQ(units.X(4), 6);
  EXPECT_EQ(units.X(217), 326);  // 325.5 rounds up
  EXPECT_EQ(units.Y(8), 13);
  EXPECT_EQ(units.Y(55), 89);  // 89.375
}

}  // namespace
