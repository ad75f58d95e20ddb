// The commands of menu and toolbar: New, a dropped file, Save As, About, the
// disabled Edit, Save and Print commands, and hiding the bars.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "ShellTest.h"
#include "document/VistrelDoc.h"
#include "framework/core/ControlBar.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"
#include "framework/qt/QtTesting.h"

using namespace shell_test;

namespace {

// Answers the next Open or Save As dialog with path, keeping what it was asked.
struct DialogAnswer {
  // mode, filters and suffix are overwritten by each dialog that is answered, so they describe the
  // latest one.
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  QStringList filters;
  QString suffix;
  // Adds up over dialogs and is not reset when a responder is set again with the same object.
  int count = 0;
};

// seen is captured by reference and must outlive the dialogs that may call the responder; path is
// copied, so a temporary will do. The dialog's settings are read as it stands when asked, before
// the answer goes back through chosen.
void AnswerFileDialogs(DialogAnswer& seen, const std::string& path) {
  qt_testing::SetFileDialogResponder([&seen, path](QFileDialog& dialog, QString& chosen) {
    seen.mode = dialog.acceptMode();
    seen.filters = dialog.nameFilters();
    seen.suffix = dialog.defaultSuffix();
    ++seen.count;
    chosen = QString::fromStdString(path);
    // true stands for a file chosen; false would mean Cancel and leave chosen unused.
    return true;
  });
}

}  // namespace

class Commands : public ShellTest {};

TEST_F(Commands, FileNewEmptiesTheViewAndKeepsTheZoomText) {
  MonoPicture picture;
  ASSERT_TRUE(StartApp({picture.path()}));
  // A text that differs from the "100%" the box starts with, so that New resetting the box would
  // show up in the check below.
  ZoomBoxWidget()->setEditText(QStringLiteral("65%"));

  ChooseCommand(ID_FILE_NEW);
  ASSERT_NE(Document(), nullptr);
  // New leaves a document in place, but one without a picture: the document pointer is set while
  // its display bitmap is null.
  EXPECT_EQ(Document()->GetDisplayDib(), nullptr);
  // The null QImage stands for no picture: the view has to be plain background.
  EXPECT_EQ(CompareWithView(GrabView(), QImage(), ViewBackground()), "");
  EXPECT_EQ(FrameWidget()->windowTitle().toStdString(), "Untitled - Vistrel");
  EXPECT_EQ(ZoomBoxWidget()->currentText().toStdString(), "65%");
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(Commands, ADroppedFileIsOpenedAsByFileOpenRefusalIncluded) {
  ASSERT_TRUE(StartApp());
  MonoPicture picture;
  ASSERT_TRUE(DropUrls({QUrl::fromLocalFile(QString::fromStdString(picture.path()))}));
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  EXPECT_EQ(FrameWidget()->windowTitle().toStdString(), "picture.bmp - Vistrel");
  ASSERT_NE(theApp.GetRecentFileList(), nullptr);
  // The newest entry comes first and holds the full path, while the title above shows the file
  // name alone.
  EXPECT_EQ(theApp.GetRecentFileList()->operator[](0).str(), picture.path());
  EXPECT_TRUE(MessageBoxTexts().empty());

  // A picture the viewer refuses: the message, and the former picture is gone.
  TrueColourPicture refused;
  ASSERT_TRUE(DropUrls({QUrl::fromLocalFile(QString::fromStdString(refused.path()))}));
  // An assertion rather than an expectation, because the next line indexes the first text.
  ASSERT_EQ(MessageBoxTexts().size(), 1u);
  EXPECT_EQ(MessageBoxTexts()[0], "Only monochrome bitmaps are supported");
  EXPECT_EQ(CompareWithView(GrabView(), QImage(), ViewBackground()), "");
  EXPECT_NE(MainFrame(), nullptr);
}

TEST_F(Commands, EditSaveAndPrintAreDisabledOpenNewSaveAsAndAboutEnabled) {
  MonoPicture picture;
  ASSERT_TRUE(StartApp({picture.path()}));

  struct Expectation {
    UINT nID;
    bool enabled;
  };
  const Expectation menuItems[] = {
      {ID_EDIT_UNDO, false}, {ID_EDIT_CUT, false},    {ID_EDIT_COPY, false},    {ID_EDIT_PASTE, false},
      {ID_FILE_SAVE, false}, {ID_FILE_NEW, true},     {ID_FILE_OPEN, true},     {ID_FILE_SAVE_AS, true},
      {ID_APP_EXIT, true},   {ID_VIEW_TOOLBAR, true}, {ID_APP_ABOUT, true},
  };
  for (const Expectation& item : menuItems) {
    // The menu is opened before its item is read, so that the state checked is the one a user
    // would see.
    ASSERT_NE(OpenMenuOf(item.nID), nullptr) << "command " << item.nID;
    EXPECT_EQ(MenuAction(item.nID)->isEnabled(), item.enabled) << "menu item " << item.nID;
  }

  // The buttons follow their commands on the next idle pass.
  Settle();
  const Expectation buttons[] = {
      {ID_FILE_SAVE, false},  {ID_EDIT_CUT, false}, {ID_EDIT_COPY, false}, {ID_EDIT_PASTE, false},
      {ID_FILE_PRINT, false}, {ID_FILE_NEW, true},  {ID_FILE_OPEN, true},  {ID_APP_ABOUT, true},
  };
  for (const Expectation& button : buttons) {
    QAction* action = ToolBarAction(button.nID);
    ASSERT_NE(action, nullptr) << "button " << button.nID;
    EXPECT_EQ(action->isEnabled(), button.enabled) << "button " << button.nID;
  }

  // A disabled command chosen anyway (its accelerator) does nothing.
  NativeEvents::CommandChosen(MainFrame(), ID_EDIT_PASTE);
  Settle();
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
}

TEST_F(Commands, SaveAsWritesThePictureToTheChosenFileWhichReadsBack) {
  MonoPicture picture;
  // Read before the program starts, to prove further down that Save As left the source file
  // untouched.
  const Bytes original = ReadFileBytes(picture.path());
  TempFile folder;
  const std::string copy = folder.folder() + "/copy.bmp";
  ASSERT_TRUE(StartApp({picture.path()}));

  DialogAnswer seen;
  AnswerFileDialogs(seen, copy);
  ChooseCommand(ID_FILE_SAVE_AS);
  ASSERT_EQ(seen.count, 1);
  EXPECT_EQ(seen.mode, QFileDialog::AcceptSave);
  EXPECT_TRUE(seen.filters.contains(QStringLiteral("Bitmap Files (*.bmp)"))) << seen.filters.join(u'|').toStdString();
  EXPECT_EQ(seen.suffix.toStdString(), "bmp");
  EXPECT_TRUE(MessageBoxTexts().empty());
  EXPECT_EQ(ReadFileBytes(picture.path()), original);
  // Here it is enough that something was written; whether it is the right picture is decided by
  // opening it again, not by comparing bytes.
  ASSERT_FALSE(ReadFileBytes(copy).empty());

  // The copy opens and shows the same picture.
  ChooseCommand(ID_FILE_NEW);
  // The view must be empty first, or the match after Open could come from the picture that was
  // still shown.
  ASSERT_EQ(CompareWithView(GrabView(), QImage(), ViewBackground()), "");
  // The same record is used again: mode goes from AcceptSave to AcceptOpen, and count from 1 to 2.
  AnswerFileDialogs(seen, copy);
  ChooseCommand(ID_FILE_OPEN);
  EXPECT_EQ(seen.mode, QFileDialog::AcceptOpen);
  EXPECT_TRUE(seen.filters.contains(QStringLiteral("Bitmap Files (*.bmp)")));
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  EXPECT_EQ(FrameWidget()->windowTitle().toStdString(), "copy.bmp - Vistrel");
  std::remove(copy.c_str());
}

TEST_F(Commands, AboutOpensAModalBoxThatOkCloses) {
  MonoPicture picture;
  ASSERT_TRUE(StartApp({picture.path()}));

  struct Seen {
    bool opened = false;
    bool modal = false;
    QString title;
    QStringList labels;
  } seen;
  // trigger() does not return while the modal box is open, so the box has to be examined and
  // closed from a timer that fires inside the box's own event loop.
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // The box is not up yet; the timer keeps running and looks again 5 ms later.
    if (!dialog) return;
    // Stopped before the click, so that one box is handled once.
    closer.stop();
    seen.opened = true;
    seen.modal = dialog->isModal();
    seen.title = dialog->windowTitle();
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (!label->text().isEmpty()) seen.labels << label->text();
    QPushButton* ok = nullptr;
    // The mnemonic mark is dropped before comparing, so "&OK" matches as well as "OK".
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text().remove(u'&') == QLatin1String("OK")) ok = button;
    if (ok) QTest::mouseClick(ok, Qt::LeftButton);
  });
  closer.start();

  for (QAction* action : {MenuAction(ID_APP_ABOUT), ToolBarAction(ID_APP_ABOUT)}) {
    ASSERT_NE(action, nullptr);
    // Cleared for each way of opening the box, or the toolbar round could pass on what the menu
    // round recorded.
    seen = Seen{};
    // The callback stopped the timer in the round before, so it has to be started again ahead of
    // trigger().
    closer.start();
    action->trigger();  // returns once the box is closed
    EXPECT_TRUE(seen.opened);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.title.toStdString(), "About Vistrel");
    EXPECT_TRUE(seen.labels.contains(QStringLiteral("Vistrel Version 1.0"))) << seen.labels.join(u'|').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  Settle();
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
}

TEST_F(Commands, TheViewMenuHidesAndShowsEachBarTheZoomBoxWithTheToolbar) {
  ASSERT_TRUE(StartApp());
  QWidget* toolbar = ToolBarWidget();
  QWidget* status = WidgetOf(StatusBar());
  QComboBox* box = ZoomBoxWidget();
  ASSERT_TRUE(toolbar && status && box);
  // Taken while the toolbar is still visible, to check at the end that hiding and showing it puts
  // the zoom box back in the same place.
  const QRect boxPlace = box->geometry();

  struct Bar {
    UINT nID;
    QWidget* widget;
  };
  // Each bar goes through shown, hidden and shown again, with the check mark compared at each
  // stage.
  for (const Bar& bar : {Bar{ID_VIEW_TOOLBAR, toolbar}, Bar{ID_VIEW_STATUS_BAR, status}}) {
    ASSERT_NE(OpenMenuOf(bar.nID), nullptr);
    EXPECT_TRUE(MenuAction(bar.nID)->isChecked()) << bar.nID;

    ChooseCommand(bar.nID);
    EXPECT_FALSE(bar.widget->isVisible()) << bar.nID;
    if (bar.nID == ID_VIEW_TOOLBAR) {
      // The zoom box is never hidden by itself here: a Qt widget reports itself invisible while a
      // parent is hidden.
      EXPECT_FALSE(box->isVisible());
    }
    // Opened again after the command, so that the check mark read next reflects the new state.
    OpenMenuOf(bar.nID);
    EXPECT_FALSE(MenuAction(bar.nID)->isChecked()) << bar.nID;

    ChooseCommand(bar.nID);
    EXPECT_TRUE(bar.widget->isVisible()) << bar.nID;
    OpenMenuOf(bar.nID);
    EXPECT_TRUE(MenuAction(bar.nID)->isChecked()) << bar.nID;
  }
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->geometry(), boxPlace);
  EXPECT_EQ(box->currentText().toStdString(), "100%");
}
