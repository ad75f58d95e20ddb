#include <sys/stat.h>
// Starting the viewer: with no argument, with a picture it shows, with one it
// refuses, and with a file that cannot be opened; and what the main window
// holds once it is up.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "ShellTest.h"
#include "document/VistrelDoc.h"
#include "framework/core/App.h"
#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/RecentFileList.h"
#include "framework/core/Testing.h"

using namespace shell_test;

namespace {

// The zoom box's entries in list order. The position matters as well as the text: index 0 must be
// the entry selected at start.
const char* const kZoomTexts[] = {"100%", "90%", "85%", "75%", "65%", "50%", "35%", "25%"};

}  // namespace

// Adds no set-up of its own, because each test starts the program with different arguments, one of
// them through RunMainRoutine.
class Startup : public ShellTest {};

TEST_F(Startup, WithoutArgumentShowsAnEmptyUntitledDocumentAndTheZoomBoxAt100) {
  ASSERT_TRUE(StartApp());
  ASSERT_NE(MainFrame(), nullptr);
  ASSERT_NE(Document(), nullptr);
  EXPECT_EQ(Document()->GetDisplayDib(), nullptr);
  EXPECT_EQ(FrameWidget()->windowTitle().toStdString(), "Untitled - Vistrel");
  EXPECT_TRUE(FrameWidget()->isVisible());
  EXPECT_TRUE(FrameWidget()->acceptDrops());

  QComboBox* box = ZoomBoxWidget();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->currentText().toStdString(), "100%");
  EXPECT_EQ(box->currentIndex(), 0);
  // The count is asserted before the loop, so that a shorter list stops the test here and a longer
  // one does not pass unnoticed.
  ASSERT_EQ(box->count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(box->itemText(i).toStdString(), kZoomTexts[i]) << "entry " << i;

  // Nothing painted: the whole client area is the background.
  const QImage view = GrabView();
  ASSERT_FALSE(view.isNull());
  // An empty QImage is 0 pixels wide and high, so CompareWithView counts no pixel as inside the
  // picture and wants the background colour everywhere.
  EXPECT_EQ(CompareWithView(view, QImage(), ViewBackground()), "");
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(Startup, MainWindowHasTheZoomBoxInTheFifthSlotAndTheFourStatusPanes) {
  ASSERT_TRUE(StartApp());
  CToolBar* bar = ToolBar();
  ASSERT_NE(bar, nullptr);
  // Fatal on mismatch, because the slots below are addressed by fixed index; a button added before
  // slot 5 would shift them.
  ASSERT_EQ(bar->GetCount(), 12);

  // Separators on both sides; the placeholder became an 80-pixel separator
  // that keeps its command id.
  UINT nID, nStyle;
  int iImage;
  // Each GetButtonInfo call overwrites the same three variables, so its checks must come before
  // the next call. Slot 4 is read last, being the one whose id and width are checked too.
  bar->GetButtonInfo(3, nID, nStyle, iImage);
  EXPECT_EQ(nStyle, TBBS_SEPARATOR);
  bar->GetButtonInfo(5, nID, nStyle, iImage);
  EXPECT_EQ(nStyle, TBBS_SEPARATOR);
  bar->GetButtonInfo(4, nID, nStyle, iImage);
  EXPECT_EQ(nID, UINT(ID_ZOOM_PLACEHOLDER));
  EXPECT_EQ(nStyle, TBBS_SEPARATOR);
  // For a separator this value is its width in pixels, not an image index.
  EXPECT_EQ(iImage, 80);

  // The box lies over that slot, 2 pixels down, as wide as it.
  RECT slot;
  // The rectangle is in the toolbar's own coordinates. It can be compared with the box's geometry
  // because the box is a child of the toolbar widget, as checked below.
  bar->GetItemRect(4, &slot);
  QComboBox* box = ZoomBoxWidget();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->parentWidget(), ToolBarWidget());
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->isEditable());
  EXPECT_EQ(box->geometry().left(), slot.left);
  EXPECT_EQ(box->geometry().top(), slot.top + 2);
  EXPECT_EQ(box->geometry().width(), 80);
  EXPECT_EQ(ZoomBox()->GetDlgCtrlID(), IDC_ZOOM_BOX);
  // Compared as a whole, so one style bit more or less fails; the toolbar's bar style below is
  // masked instead.
  EXPECT_EQ(ZoomBox()->GetStyle(), DWORD(0x50000242));
  // What a screen reader calls it, having no label to go by.
  EXPECT_EQ(box->accessibleName().toStdString(), "Zoom");

  // A flat, dockable toolbar with tooltips and prompts.
  EXPECT_TRUE(bar->GetStyle() & TBSTYLE_FLAT);
  // The mask leaves other bar style bits out of the comparison, yet all three named ones must be
  // set, which a plain test for non-zero would not prove.
  EXPECT_EQ(bar->GetBarStyle() & (CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC),
            DWORD(CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC));
  EXPECT_EQ(bar->GetDockingStyle(), DWORD(CBRS_ALIGN_ANY));
  ASSERT_NE(ToolBarAction(ID_FILE_OPEN), nullptr);
  EXPECT_EQ(ToolBarAction(ID_FILE_OPEN)->toolTip().toStdString(), "Open");

  CStatusBar* status = StatusBar();
  ASSERT_NE(status, nullptr);
  // Left to right. The first pane has no indicator of its own and holds the prompt text, hence
  // "Ready" in pane 0.
  const UINT panes[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  ASSERT_EQ(status->GetCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(status->GetItemID(i), panes[i]) << "pane " << i;
  EXPECT_EQ(status->GetPaneText(0).str(), "Ready");
}

TEST_F(Startup, WithAMonochromeFileShowsItUnreducedAndAddsItToTheRecentList) {
  MonoPicture picture;
  ASSERT_TRUE(StartApp({picture.path()}));
  ASSERT_NE(Document(), nullptr);
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  EXPECT_EQ(FrameWidget()->windowTitle().toStdString(), "picture.bmp - Vistrel");
  EXPECT_EQ(ZoomBoxWidget()->currentText().toStdString(), "100%");

  CRecentFileList* recent = theApp.GetRecentFileList();
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->GetSize(), 4);
  // The file just opened must be at index 0, which is the entry the first recent-file command
  // shows in the menu.
  EXPECT_EQ(recent->operator[](0).str(), picture.path());
  QAction* entry = MenuAction(ID_FILE_MRU_FILE1);
  ASSERT_NE(entry, nullptr);
  // Only contained, not equal, so the menu may put a number or mnemonic around the path; a
  // shortened path would fail.
  EXPECT_TRUE(entry->text().contains(QString::fromStdString(picture.path()))) << entry->text().toStdString();
  EXPECT_TRUE(MessageBoxTexts().empty());
}

// RunMainRoutine blocks while the modal box is open, so the test can act only from a timer that
// fires in the box's own event loop. The timer reads the text, notes whether the main window is
// visible and clicks OK; only then does the routine return its exit code.
TEST_F(Startup, WithATrueColourFileShowsTheMessageThenEnds) {
  TrueColourPicture picture;
  // The real message box this time; the test reads and closes it.
  framework_testing::ResetSeams();
  std::string text;
  // Starts as true so that the check below fails if the timer never met a box.
  bool mainWindowShown = true;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    // Null while no modal widget is up or when it is not a message box; the next tick then looks
    // again.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // Stopped before the click, so that no further tick handles the box while it closes.
    closer.stop();
    text = box->text().toStdString();
    // No frame at all counts as not shown. This must be sampled while the box is open, since the
    // run is over afterwards.
    mainWindowShown = FrameWidget() && FrameWidget()->isVisible();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  // Must come before RunMainRoutine, which would otherwise wait at the box with nothing to close
  // it.
  closer.start();

  EXPECT_EQ(RunMainRoutine({picture.path()}), 1);
  EXPECT_EQ(text, "Only monochrome bitmaps are supported");
  EXPECT_FALSE(mainWindowShown);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  // Widgets may still exist after the run, but none may be left visible.
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
}

// Every file the start cannot show ends it after its message, as a refused
// picture does: a missing file, a folder, a pipe, a device. No window shows,
// empty or not, and the status says the start failed.
TEST_F(Startup, WithAFileThatCannotBeOpenedReportsItThenEnds) {
  TempFile folder;
  const std::string fifo = folder.folder() + "/pipe.bmp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* words;
  } cases[] = {
      {"/nonexistent-folder-of-vistrel/missing.bmp", "does not exist"},
      {folder.folder(), "folder"},
      {fifo, "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RecordMessageBoxes();
    EXPECT_EQ(RunMainRoutine({c.path}), 1);
    ASSERT_EQ(MessageBoxTexts().size(), 1u);
    EXPECT_NE(MessageBoxTexts()[0].find(c.path), std::string::npos) << MessageBoxTexts()[0];
    EXPECT_NE(MessageBoxTexts()[0].find(c.words), std::string::npos) << MessageBoxTexts()[0];
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    for (QWidget* widget : QApplication::topLevelWidgets())
      EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
    CRecentFileList* recent = theApp.GetRecentFileList();
    if (recent != nullptr) {
      for (const CString& name : recent->GetNames()) EXPECT_NE(name.str(), c.path);
    }
  }
  std::remove(fifo.c_str());
}
