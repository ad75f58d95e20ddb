#include "shell/Vistrel.h"

#include "document/VistrelDoc.h"
#include "framework/core/Dialog.h"
#include "framework/core/FrameWnd.h"
#include "resources/resource.h"
#include "shell/MainFrm.h"
#include "shell/VistrelView.h"

// ---- the About box ------------------------------------------------------------------

// The small dialog of template IDD_ABOUTBOX: icon, name, version, copyright and
// OK. It has no parent of its own, so the framework makes it modal to the main
// window; it exchanges no values.
class CAboutBox : public CDialog {
 public:
  CAboutBox();
  ~CAboutBox() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

CAboutBox::CAboutBox() : CDialog(IDD_ABOUTBOX) {}

CAboutBox::~CAboutBox() = default;

void CAboutBox::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CAboutBox, CDialog)
END_MESSAGE_MAP()

// ---- the application ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVistrelApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

// No name of its own: the framework takes it from AFX_IDS_APP_TITLE ("Vistrel"),
// which also names the program's entry in the settings store.
CVistrelApp::CVistrelApp() = default;

CVistrelApp::~CVistrelApp() = default;

CVistrelApp theApp;

BOOL CVistrelApp::InitInstance() {
  // The program embeds no controls of that kind; the call keeps the
  // framework's container support in its default state.
  AfxEnableControlContainer(nullptr);
  Enable3dControls();

  // The store lives under this key and the application's name; it holds the
  // recent-file list and the folder the file dialogs last chose a file in.
  SetRegistryKey("Local AppWizard-Generated Applications");
  LoadStdProfileSettings(4);

  // Document, frame and view, in that order. From AddDocTemplate on the
  // framework owns the template.
  CSingleDocTemplate* pDocTemplate = DEBUG_NEW CSingleDocTemplate(
      IDR_MAINFRAME, RUNTIME_CLASS(CVistrelDoc), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CVistrelView));
  AddDocTemplate(pDocTemplate);

  // While this window runs, a later start of the program with a file, by the
  // same user on the same display (a double-click in the file manager), hands
  // the file to this window, which opens it as File Open does; that start
  // shows nothing and ends with status 0. When a window already runs, the
  // processing below is such a hand-over, and FALSE ends this start. The file
  // type is never registered with the desktop from here.
  EnableShellOpen();

  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  // With no argument this is File New; with a path the file is opened as by
  // File Open. A file the document refuses ends the start here; one that
  // cannot be opened at all is reported and the start goes on empty.
  // ProcessShellCommand also gives FALSE when no main window exists, so from
  // here on there is one.
  if (!ProcessShellCommand(cmdInfo)) return FALSE;

  // A file opened from the command line enters the recent-file list before its
  // frame has become the main window, so the File menu missed the new entry:
  // show the list again now. (A debt of the framework's AddToRecentFileList;
  // harmless once it tells a frame made during start-up.)
  if (m_pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) static_cast<CFrameWnd*>(m_pMainWnd)->OnRecentFilesChanged();

  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  m_pMainWnd->DragAcceptFiles(TRUE);
  return TRUE;
}

void CVistrelApp::OnAppAbout() {
  CAboutBox aboutBox;
  aboutBox.DoModal();
}
