/*
 * Builds a small application around each test and takes it down again. SetUp resets the shared log
 * and static switches, routes message boxes, file dialogs and settings to the fixture's members,
 * and then calls Restart, which registers a template of the test document, frame and view. No
 * window exists until a test asks for one, as with OnFileNew. Commands then pass through the
 * message maps to handlers that write to the log. Doc and View are looked up through the main
 * frame, so they give null once it is gone.
 */
#include "FrameworkFixture.h"

#include "framework/core/Native.h"

namespace framework_test {

// The string is built on the first call, so it does not depend on the order of static
// initialisation. It outlives each test, which is why SetUp clears it.
std::string& Log() {
  static std::string log;
  return log;
}

// ---- document -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TestDoc, CDocument)

BEGIN_MESSAGE_MAP(TestDoc, CDocument)
  ON_COMMAND(kAllMap, OnAll)
  ON_COMMAND(kDocFrameAppMap, OnDocFrameApp)
  ON_COMMAND(kDisabledByDoc, OnDisabled)
  ON_UPDATE_COMMAND_UI(kDisabledByDoc, OnUpdateDisabled)
  ON_CBN_KILLFOCUS(IDC_ZOOM_BOX, OnZoomBoxKillFocus)
END_MESSAGE_MAP()

TestDoc::OpenMode TestDoc::s_openMode = TestDoc::OpenMode::Accept;
int TestDoc::s_deleteContentsCalls = 0;

// The contents are discarded before the mode is looked at, so a refused or failing open loses the
// former document too.
BOOL TestDoc::OnOpenDocument(LPCTSTR lpszPathName) {
  DeleteContents();
  switch (s_openMode) {
    case OpenMode::Accept:
      return TRUE;
    case OpenMode::Refuse:
      return FALSE;
    case OpenMode::ReadFile: {
      // As the program's document: a file that cannot be opened raises.
      CFile file(lpszPathName, CFile::modeRead | CFile::shareDenyWrite);
      // The local file closes as the block ends. Success means only that the path could be opened;
      // nothing is read.
      return TRUE;
    }
  }
  // Reached only if s_openMode holds none of the three named values; the file is then refused.
  return FALSE;
}

void TestDoc::DeleteContents() {
  ++s_deleteContentsCalls;
  Log() += "delete-contents ";
  CDocument::DeleteContents();
}

// The count and the log entry come before the early returns, so a notification shows up even when
// no box can be found. In that case m_strZoomText keeps its earlier value.
void TestDoc::OnZoomBoxKillFocus() {
  ++m_nZoomNotifications;
  Log() += "doc-zoom ";
  CWnd* main = AfxGetMainWnd();
  if (main == nullptr || !main->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return;
  CControlBar* bar = static_cast<CFrameWnd*>(main)->GetControlBar(AFX_IDW_TOOLBAR);
  if (bar == nullptr) return;
  CWnd* box = bar->GetDlgItem(IDC_ZOOM_BOX);
  if (box == nullptr) return;
  box->GetWindowText(m_strZoomText);
}

// ---- zoom box ----------------------------------------------------------------------------

bool TestZoomBox::s_notifyWhenDestroyed = false;
int TestZoomBox::s_notificationsSent = 0;

// Notifies before the base class handles the destruction. The counter proves that the notification
// was sent, even when the document logs none.
void TestZoomBox::OnDestroy() {
  if (s_notifyWhenDestroyed) {
    ++s_notificationsSent;
    NativeEvents::ControlNotify(this, CBN_KILLFOCUS);
  }
  CComboBox::OnDestroy();
}

// ---- frame ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(kAllMap, OnAll)
  ON_COMMAND(kDocFrameAppMap, OnDocFrameApp)
  ON_COMMAND(kFrameAppMap, OnFrameApp)
  ON_COMMAND(kCheckedByFrame, OnChecked)
  ON_UPDATE_COMMAND_UI(kCheckedByFrame, OnUpdateChecked)
END_MESSAGE_MAP()

int TestFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  // The chain stops at the first failure, and -1 then makes the creation of the frame fail. The
  // toolbar must exist before the zoom box, which is its child.
  if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINFRAME) ||
      !m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(indicators, 4)) {
    return -1;
  }
  // For a drop-down combo box the height includes the opened list, hence 200.
  RECT rect{0, 0, 80, 200};
  if (!m_wndZoomBox.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS, rect,
                           &m_wndToolBar, IDC_ZOOM_BOX)) {
    return -1;
  }
  for (const char* text : {"100%", "50%"}) m_wndZoomBox.AddString(text);
  m_wndZoomBox.SetCurSel(0);
  return 0;
}

// ---- view --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TestView, CView)

BEGIN_MESSAGE_MAP(TestView, CView)
  ON_COMMAND(kAllMap, OnAll)
  ON_COMMAND(kTwiceInView, OnFirst)
  ON_COMMAND(kTwiceInView, OnSecond)
END_MESSAGE_MAP()

void TestView::OnDraw(CDC* pDC) {
  ++m_nDraws;
  m_hdcLastDrawn = pDC->GetSafeHdc();
}

// ---- application -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
  ON_COMMAND(kAllMap, OnAll)
  ON_COMMAND(kDocFrameAppMap, OnDocFrameApp)
  ON_COMMAND(kFrameAppMap, OnFrameApp)
  ON_COMMAND(kAppMap, OnApp)
END_MESSAGE_MAP()

// ---- fixture -----------------------------------------------------------------------------------

void FrameworkTest::SetUp() {
  Log().clear();
  TestDoc::s_openMode = TestDoc::OpenMode::Accept;
  TestDoc::s_deleteContentsCalls = 0;
  TestZoomBox::s_notifyWhenDestroyed = false;
  TestZoomBox::s_notificationsSent = 0;
  // A failure here leaves SetUp at once, so app stays null.
  ASSERT_EQ(GetNativeBackend(), nullptr);
  // This handler and the next capture the fixture, so they must not outlive it; TearDown resets
  // the seams for that reason.
  framework_testing::SetMessageBoxHandler([this](const CString& text, UINT type) {
    messages.push_back(ShownMessage{text, type});
    return IDOK;
  });
  framework_testing::SetFileDialogHandler([this](const NativeFileDialogRequest& request, CString& path) {
    // Recorded before the answer is looked at, so cancelled dialogs are counted as well.
    dialogRequests.push_back(request);
    path = dialogAnswer;
    return dialogAnswer.IsEmpty() ? FALSE : TRUE;
  });
  // Must precede Restart, which loads the recent files from this store.
  framework_testing::SetSettingsStore(store);
  Restart();
}

void FrameworkTest::Restart() {
  // False on the call from SetUp, when there is nothing to close yet.
  if (app) {
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
    app->ExitInstance();
    // Freed first, because the assignment below would otherwise construct the new application
    // while the old one still exists.
    app.reset();
  }
  app = std::make_unique<TestApp>();
  app->SetRegistryKey("Local AppWizard-Generated Applications");
  app->LoadStdProfileSettings(4);
  app->AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                             RUNTIME_CLASS(TestView)));
}

void FrameworkTest::TearDown() {
  // The window closes while the application and the seams are still there, so whatever the close
  // triggers can use both.
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
  app.reset();
  framework_testing::ResetSeams();
}

CFrameWnd* FrameworkTest::MainFrame() const {
  CWnd* main = AfxGetMainWnd();
  // The kind test guards the cast: a main window of another class gives null, not a wrong pointer.
  return main && main->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(main) : nullptr;
}

TestDoc* FrameworkTest::Doc() const {
  CFrameWnd* frame = MainFrame();
  CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
  return doc && doc->IsKindOf(RUNTIME_CLASS(TestDoc)) ? static_cast<TestDoc*>(doc) : nullptr;
}

TestView* FrameworkTest::View() const {
  CFrameWnd* frame = MainFrame();
  CView* view = frame ? frame->GetActiveView() : nullptr;
  return view && view->IsKindOf(RUNTIME_CLASS(TestView)) ? static_cast<TestView*>(view) : nullptr;
}

void FrameworkTest::Choose(UINT nID) {
  // A failed assertion leaves only Choose; the calling test carries on.
  ASSERT_NE(MainFrame(), nullptr);
  NativeEvents::CommandChosen(MainFrame(), nID);
}

}  // namespace framework_test
