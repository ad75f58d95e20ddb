// The document template and the document's life: its string, New, Open
// (dialog, drop, recent file), the title, a file that cannot be opened, and
// close.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FrameworkFixture.h"

namespace fs = std::filesystem;

namespace framework_test {
namespace {

// Drives the test application through menu commands, native events and prepared dialog answers,
// then reads back the title, path, recent list and messages. Each test has its own folder holding
// a small page.bmp, removed afterwards. The main window does not exist until the first OnFileNew,
// so tests that need one call that first. TestDoc::s_openMode selects how the document treats a
// path; some tests switch it midway, so that one open succeeds and a later one fails.
class DocumentLifecycleTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // The process id keeps test programs running at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("vistrel-framework-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    page = (folder / "page.bmp").string();
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // test body runs.
    std::ofstream(page) << "BM";
  }
  void TearDown() override {
    // Reverse order of SetUp: the fixture is taken down while the files still exist, then the
    // folder goes with whatever the test added.
    FrameworkTest::TearDown();
    fs::remove_all(folder);
  }
  // Needs a main window: MainFrame() is dereferenced without a check.
  CString WindowTitle() const {
    CString title;
    MainFrame()->GetWindowText(title);
    return title;
  }

  fs::path folder;
  std::string page;
};

TEST_F(DocumentLifecycleTest, TemplateReadsTheFieldsOfItsDocumentString) {
  CDocTemplate* docTemplate = app->GetFirstDocTemplate();
  ASSERT_NE(docTemplate, nullptr);
  struct FieldCase {
    CDocTemplate::DocStringIndex index;
    const char* expected;
  };
  const FieldCase cases[] = {
      {CDocTemplate::windowTitle, "Vistrel"},
      {CDocTemplate::docName, ""},
      {CDocTemplate::fileNewName, "Vistre"},
      {CDocTemplate::filterName, "Bitmap Files (*.bmp)"},
      {CDocTemplate::filterExt, ".bmp"},
      {CDocTemplate::regFileTypeId, "Vistrel"},
      {CDocTemplate::regFileTypeName, "Vistre Document"},
  };
  for (const FieldCase& c : cases) {
    // Starting from "stale" shows that the empty docName field is really written and not just left
    // alone.
    CString field("stale");
    EXPECT_TRUE(docTemplate->GetDocString(field, c.index)) << c.index;
    EXPECT_EQ(field, c.expected) << c.index;
  }
  CString beyond("stale");
  // Seven fields are read above; index 7 is refused, and the string is emptied instead of keeping
  // its old text.
  EXPECT_FALSE(docTemplate->GetDocString(beyond, CDocTemplate::DocStringIndex(7)));
  EXPECT_EQ(beyond, "");
}

TEST_F(DocumentLifecycleTest, NewMakesDocumentFrameAndViewOnceAndRefreshesTheView) {
  ASSERT_EQ(MainFrame(), nullptr);
  app->OnFileNew();
  ASSERT_NE(MainFrame(), nullptr);
  EXPECT_TRUE(MainFrame()->IsKindOf(RUNTIME_CLASS(TestFrame)));
  EXPECT_TRUE(MainFrame()->IsWindowVisible());
  EXPECT_EQ(WindowTitle(), "Untitled - Vistrel");
  EXPECT_EQ(Doc()->GetTitle(), "Untitled");
  EXPECT_EQ(View()->GetDocument(), Doc());
  EXPECT_EQ(MainFrame()->GetDlgItem(AFX_IDW_PANE_FIRST), View());
  EXPECT_TRUE(View()->IsInvalidated());
  // Even the first New empties the document once. The counter is static, so this also needs it to
  // be zero when the test starts.
  EXPECT_EQ(TestDoc::s_deleteContentsCalls, 1);

  // Kept to show that the second New reuses the same frame and document instead of making new
  // ones.
  CFrameWnd* frame = MainFrame();
  TestDoc* doc = Doc();
  View()->SendMessage(WM_PAINT);  // painted: no longer invalid
  Choose(ID_FILE_NEW);
  EXPECT_EQ(MainFrame(), frame);
  EXPECT_EQ(Doc(), doc);
  EXPECT_TRUE(View()->IsInvalidated());
  EXPECT_EQ(TestDoc::s_deleteContentsCalls, 2);
}

TEST_F(DocumentLifecycleTest, OpenAsksForABitmapAndTitlesTheWindowWithTheFileName) {
  app->OnFileNew();
  dialogAnswer = page.c_str();
  Choose(ID_FILE_OPEN);
  ASSERT_EQ(dialogRequests.size(), 1u);
  const NativeFileDialogRequest& request = dialogRequests[0];
  EXPECT_TRUE(request.bOpen);
  EXPECT_EQ(request.strDefaultExt, ".bmp");
  ASSERT_GE(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].strName, "Bitmap Files (*.bmp)");
  EXPECT_EQ(request.filters[0].strPattern, "*.bmp");

  EXPECT_EQ(WindowTitle(), "page.bmp - Vistrel");
  EXPECT_EQ(Doc()->GetPathName(), page.c_str());
  ASSERT_EQ(app->GetRecentFileList()->GetCount(), 1);
  EXPECT_EQ((*app->GetRecentFileList())[0], page.c_str());

  // Cancelled: nothing changes.
  dialogAnswer.Empty();
  Choose(ID_FILE_OPEN);
  EXPECT_EQ(WindowTitle(), "page.bmp - Vistrel");
}

TEST_F(DocumentLifecycleTest, FileThatCannotBeOpenedIsReportedByName) {
  app->OnFileNew();
  dialogAnswer = page.c_str();
  Choose(ID_FILE_OPEN);
  ASSERT_EQ(WindowTitle(), "page.bmp - Vistrel");
  // Painting clears the invalid mark, so the check at the end can only be met by the failed open.
  View()->SendMessage(WM_PAINT);

  TestDoc::s_openMode = TestDoc::OpenMode::ReadFile;
  std::string missing = (folder / "gone.bmp").string();
  dialogAnswer = missing.c_str();
  Choose(ID_FILE_OPEN);

  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.str().find(missing), std::string::npos) << messages[0].text.str();
  // The low four bits hold the button set; masking them leaves the choice of icon open.
  EXPECT_EQ(messages[0].type & 0x0F, MB_OK);
  // The open discarded the former contents: the window says so and the view
  // repaints, and the failed path is not recorded.
  EXPECT_EQ(WindowTitle(), "Untitled - Vistrel");
  EXPECT_EQ(Doc()->GetPathName(), "");
  EXPECT_TRUE(View()->IsInvalidated());
  // The one entry is page.bmp from the first open.
  EXPECT_EQ(app->GetRecentFileList()->GetCount(), 1);
}

TEST_F(DocumentLifecycleTest, RefusedFileIsNotRecorded) {
  app->OnFileNew();
  TestDoc::s_openMode = TestDoc::OpenMode::Refuse;
  dialogAnswer = page.c_str();
  Choose(ID_FILE_OPEN);
  // Unlike a file that cannot be read, a refusal by the document brings no message box from the
  // framework.
  EXPECT_TRUE(messages.empty());  // the document shows its own reasons
  EXPECT_EQ(WindowTitle(), "Untitled - Vistrel");
  EXPECT_EQ(app->GetRecentFileList()->GetCount(), 0);
  EXPECT_NE(MainFrame(), nullptr);
}

TEST_F(DocumentLifecycleTest, DroppedFileIsOpenedAsByFileOpen) {
  app->OnFileNew();
  std::string second = (folder / "second.bmp").string();
  // Of two dropped files only the first is opened. second.bmp is never written to disk, which
  // makes the ReadFile drop below fail.
  NativeEvents::FilesDropped(MainFrame(), {CString(page.c_str()), CString(second.c_str())});
  EXPECT_EQ(WindowTitle(), "page.bmp - Vistrel");

  TestDoc::s_openMode = TestDoc::OpenMode::ReadFile;
  NativeEvents::FilesDropped(MainFrame(), {CString(second.c_str())});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.str().find("second.bmp"), std::string::npos);
  EXPECT_EQ(WindowTitle(), "Untitled - Vistrel");
}

TEST_F(DocumentLifecycleTest, RecentFileEntryOpensAndGoesWhenItNoLongerOpens) {
  app->OnFileNew();
  NativeEvents::FilesDropped(MainFrame(), {CString(page.c_str())});
  // Puts the title back to "Untitled", so that the title after the menu choice proves the entry
  // opened the file.
  app->OnFileNew();
  EXPECT_TRUE(NativeEvents::QueryCommandState(MainFrame(), ID_FILE_MRU_FILE1).bEnabled);
  Choose(ID_FILE_MRU_FILE1);
  EXPECT_EQ(WindowTitle(), "page.bmp - Vistrel");

  fs::remove(page);
  TestDoc::s_openMode = TestDoc::OpenMode::ReadFile;
  Choose(ID_FILE_MRU_FILE1);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(app->GetRecentFileList()->GetCount(), 0);
  // An empty list shows its item disabled.
  EXPECT_FALSE(NativeEvents::QueryCommandState(MainFrame(), ID_FILE_MRU_FILE1).bEnabled);
}

// Another window changed the order in the store since this one's menu was
// made: the entry that failed leaves by its path, never the one now at its
// old place.
TEST_F(DocumentLifecycleTest, AFailedRecentEntryLeavesByItsPathAfterAnotherWindowReorderedTheList) {
  const std::string missing = (fs::path(page).parent_path() / "gone.bmp").string();
  app->OnFileNew();
  NativeEvents::FilesDropped(MainFrame(), {CString(missing.c_str())});
  NativeEvents::FilesDropped(MainFrame(), {CString(page.c_str())});
  ASSERT_EQ((*app->GetRecentFileList())[1], missing.c_str());
  // Swaps the two entries in the store only. The application's own list still has page.bmp first
  // and gone.bmp second.
  store->WriteString("Recent File List", "File1", missing.c_str());
  store->WriteString("Recent File List", "File2", page.c_str());
  TestDoc::s_openMode = TestDoc::OpenMode::ReadFile;
  // Entry 2 still means gone.bmp here, but File2 in the store is page.bmp: removal by position
  // would lose the good file.
  Choose(ID_FILE_MRU_FILE2);
  EXPECT_EQ(messages.size(), 1u);
  ASSERT_EQ(app->GetRecentFileList()->GetCount(), 1);
  EXPECT_EQ((*app->GetRecentFileList())[0], page.c_str());
  CString stored;
  EXPECT_TRUE(store->ReadString("Recent File List", "File1", stored));
  EXPECT_EQ(stored, page.c_str());
}

TEST_F(DocumentLifecycleTest, ClosingTheMainWindowEmptiesTheDocumentThenDestroysEverything) {
  app->OnFileNew();
  // Fetched before the close, since there is no main window afterwards; the pointers are then only
  // handed to IsLiveWindow.
  CWnd* view = View();
  CWnd* frame = MainFrame();
  // OnFileNew has already emptied the document once; clearing the log leaves just what the close
  // adds.
  Log().clear();
  NativeEvents::CloseRequested(frame);
  EXPECT_EQ(Log(), "delete-contents ");
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_FALSE(IsLiveWindow(frame));
  EXPECT_FALSE(IsLiveWindow(view));
  EXPECT_EQ(app->GetFirstDocTemplate()->GetDocument(), nullptr);
}

TEST_F(DocumentLifecycleTest, AppExitClosesTheMainWindow) {
  app->OnFileNew();
  Choose(ID_APP_EXIT);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(app->GetFirstDocTemplate()->GetDocument(), nullptr);
}

TEST_F(DocumentLifecycleTest, SaveAsWritesThroughANewFileAndLeavesNoTrace) {
  app->OnFileNew();
  NativeEvents::FilesDropped(MainFrame(), {CString(page.c_str())});
  std::string copy = (folder / "copy.bmp").string();
  dialogAnswer = copy.c_str();
  Choose(ID_FILE_SAVE_AS);
  // The base store writes nothing; the file exists, and no temporary file is left.
  EXPECT_TRUE(fs::exists(copy));
  // Counts the folder's entries: page.bmp and copy.bmp. A leftover temporary file would make it
  // three.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  EXPECT_EQ(WindowTitle(), "copy.bmp - Vistrel");

  // A folder that cannot take the file: reported by name, the target untouched.
  std::string unwritable = (folder / "no-such-folder" / "x.bmp").string();
  dialogAnswer = unwritable.c_str();
  Choose(ID_FILE_SAVE_AS);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.str().find("no-such-folder"), std::string::npos) << messages[0].text.str();
  // A failed save keeps the document and its title, whereas a failed open falls back to
  // "Untitled".
  EXPECT_EQ(WindowTitle(), "copy.bmp - Vistrel");
}

}  // namespace
}  // namespace framework_test
