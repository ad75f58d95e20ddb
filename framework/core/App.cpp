#include "framework/core/App.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <filesystem>
#include <system_error>
#include <thread>

#include "framework/core/CommandLineSwitches.h"
#include "framework/core/File.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"
#include "framework/core/OpenRequests.h"
#include "framework/core/PathParts.h"
#include "framework/core/ReplacementTemporaries.h"
#include "framework/core/Resources.h"
#include "framework/core/TestingSeams.h"
#include "framework/core/Window.h"
#include "framework/win32/GlobalMemory.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
  ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

namespace {

// The application object. A plain pointer in a function, so that the static
// application object can register itself during static initialisation.
CWinApp*& CurrentApp() {
  static CWinApp* app = nullptr;
  return app;
}

// An absolute form of a path, for another process whose working folder is not
// ours: a relative path is taken from our working folder, an absolute one is
// kept byte for byte. Empty when the working folder cannot be found.
CString AbsolutePath(const CString& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path.str()), error);
  return error ? CString() : CString(absolute.string());
}

// Where the file dialogs remember the folder of the last file chosen in them.
constexpr const char* kFileDialogSection = "Settings";
constexpr const char* kLastFolderEntry = "Last Folder";

CString FolderOf(const CString& path) {
  const CString absolute = AbsolutePath(path);
  return absolute.IsEmpty() ? CString() : CString(SplitPath(absolute.str()).Folder());
}

// The file of the document the main window shows, or empty.
CString CurrentDocumentPath() {
  CWnd* main = AfxGetMainWnd();
  if (main == nullptr || !main->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return CString();
  CDocument* doc = static_cast<CFrameWnd*>(main)->GetActiveDocument();
  return doc ? doc->GetPathName() : CString();
}

}  // namespace

CWinApp* AfxGetApp() { return CurrentApp(); }

CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return nullptr;
  CWnd* main = app->m_pMainWnd;
  // A main window on its way out is not found any more.
  if (main == nullptr || !IsLiveWindow(main) || main->IsBeingDestroyed()) return nullptr;
  return main;
}

void CWinApp::Construct(LPCTSTR lpszAppName, const ResourceTable* pResources) {
  if (pResources != nullptr) SetResourceTable(pResources);
  if (lpszAppName != nullptr) {
    m_strAppName = lpszAppName;
  } else {
    LoadResourceString(AFX_IDS_APP_TITLE, m_strAppName);
  }
  m_pszAppName = m_strAppName.GetString();
  if (CurrentApp() != nullptr) TRACE("A second application object replaces the first\n");
  CurrentApp() = this;
}

CWinApp::~CWinApp() {
  m_templates.clear();
  if (CurrentApp() == this) CurrentApp() = nullptr;
}

// ---- start and end ----------------------------------------------------------------------------

BOOL CWinApp::InitInstance() { return TRUE; }

// ---- the recent-file entry of the start --------------------------------------------------------

namespace {

// The file opened by the start enters the recent-file list on a thread of its
// own while the window is made and shown, with a settings store of that
// thread's own (the store's file is locked, read, merged and written as any
// other change). The list in memory has the entry at once; the write is over,
// or made here, before the event loop runs, so before the window is painted:
// a run killed as soon as its picture shows keeps the entry, as before.
class StartUpRecentWrite {
 public:
  ~StartUpRecentWrite() {
    if (m_thread.joinable()) m_thread.join();
  }

  // Between the start of InitInstance under AfxWinMain and the event loop.
  bool bStarting = false;

  bool Pending() const { return m_thread.joinable() || m_bPending; }

  // False when no thread could take it: the caller writes as before.
  bool Begin(const CRecentFileList& list, const CString& path, const CString& registryKey, const CString& appName) {
    NativeBackend* backend = GetNativeBackend();
    if (backend == nullptr || Pending()) return false;
    m_list = std::make_unique<CRecentFileList>(list);
    m_path = path;
    m_bWritten = false;
    try {
      m_thread = std::thread([this, backend, registryKey, appName] {
        try {
          // Made, used and destroyed on this thread only.
          std::shared_ptr<SettingsStore> store = backend->OpenSettings(registryKey, appName);
          if (!store) return;
          m_list->UpdateStore(*store, [this](CRecentFileList& merged) { merged.Add(m_path); });
          store.reset();
          m_bWritten = true;
        } catch (...) {
          // Left to the GUI thread, which writes it as it always did.
        }
      });
    } catch (const std::system_error&) {
      m_list.reset();
      return false;
    }
    m_bPending = true;
    return true;
  }

  // Waits for the write; the merged list when it was made, else null and the
  // path to write now.
  std::unique_ptr<CRecentFileList> Finish(CString& path) {
    if (m_thread.joinable()) m_thread.join();
    m_bPending = false;
    path = m_path;
    std::unique_ptr<CRecentFileList> list = std::move(m_list);
    if (!m_bWritten) list.reset();
    return list;
  }

 private:
  std::thread m_thread;
  std::unique_ptr<CRecentFileList> m_list;
  CString m_path;
  bool m_bWritten = false;
  bool m_bPending = false;
};

StartUpRecentWrite g_startUpRecentWrite;

}  // namespace

void CWinApp::FinishStartUpRecentWrite() {
  if (!g_startUpRecentWrite.Pending()) return;
  CString path;
  std::unique_ptr<CRecentFileList> merged = g_startUpRecentWrite.Finish(path);
  if (!m_pRecentFileList) return;
  if (merged) {
    *m_pRecentFileList = std::move(*merged);
  } else {
    m_pRecentFileList->UpdateStore(*GetSettingsStore(), [&path](CRecentFileList& list) { list.Add(path); });
  }
  if (CWnd* main = AfxGetMainWnd(); main && main->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    static_cast<CFrameWnd*>(main)->OnRecentFilesChanged();
  }
}

int CWinApp::ExitInstance() {
  // Later starts find no window here any more and open their own.
  m_pOpenRequests.reset();
  SaveStdProfileSettings();
  return 0;
}

int CWinApp::Run() {
  // Nothing is painted before the loop runs.
  g_startUpRecentWrite.bStarting = false;
  FinishStartUpRecentWrite();
  // The main window is up: requests of later starts are opened from now on.
  if (m_pOpenRequests) m_pOpenRequests->Serve([this](const CString& path) { OnOpenRequest(path); });
  if (NativeBackend* backend = GetNativeBackend()) backend->RunMessageLoop();
  // The loop may also end while the main window still exists (the desktop
  // session ends): close it, so the document is closed as usual.
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
  return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG) {
  if (m_bClearLeftovers) {
    m_bClearLeftovers = FALSE;
    // What saves that were killed left: each noted where it was, and those
    // beside the recent files from before saves noted them.
    RemoveNotedTemporaries();
    if (m_pRecentFileList) {
      for (const CString& path : m_pRecentFileList->GetNames()) RemoveStaleTemporariesBeside(path.GetString());
    }
  }
  return FALSE;
}

// ---- settings -----------------------------------------------------------------------------------

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  m_strRegistryKey = lpszRegistryKey;
  m_pszRegistryKey = m_strRegistryKey.GetString();
  m_pSettings.reset();
  GetSettingsStore();
}

SettingsStore* CWinApp::GetSettingsStore() {
  if (!m_pSettings) {
    if (NativeBackend* backend = GetNativeBackend()) m_pSettings = backend->OpenSettings(m_strRegistryKey, m_strAppName);
    if (!m_pSettings) m_pSettings = framework_testing::TestSettingsStore();
    if (!m_pSettings) m_pSettings = std::make_shared<MemorySettingsStore>();
  }
  return m_pSettings.get();
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  if (nMaxMRU == 0) {
    m_pRecentFileList.reset();
    return;
  }
  m_pRecentFileList = std::make_unique<CRecentFileList>(nMaxMRU);
  m_pRecentFileList->ReadList(*GetSettingsStore());
  // A run on a desktop notes where its saves write (a framework run without
  // one, as in tests of the framework alone, writes nothing in the home folder).
  if (GetNativeBackend() != nullptr) SetTemporaryNotesFolder(DefaultTemporaryNotesFolder(m_strAppName.str()));
  m_bClearLeftovers = TRUE;
}

void CWinApp::SaveStdProfileSettings() {
  FinishStartUpRecentWrite();
  if (!m_pRecentFileList) return;
  // Each change was written when it happened; this merges once more, so that
  // what is written never drops what another window wrote since.
  m_pRecentFileList->UpdateStore(*GetSettingsStore(), [](CRecentFileList&) {});
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  CString value;
  if (lpszSection == nullptr || lpszEntry == nullptr) return CString(lpszDefault);
  if (!GetSettingsStore()->ReadString(lpszSection, lpszEntry, value)) return CString(lpszDefault);
  return value;
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  if (lpszSection == nullptr || lpszEntry == nullptr) return FALSE;
  if (lpszValue == nullptr) {
    GetSettingsStore()->RemoveEntry(lpszSection, lpszEntry);
  } else {
    GetSettingsStore()->WriteString(lpszSection, lpszEntry, lpszValue);
  }
  return TRUE;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
  CString text = GetProfileString(lpszSection, lpszEntry, nullptr);
  if (text.IsEmpty()) return UINT(nDefault);
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // A damaged entry reads as absent.
  if (errno != 0 || end == text.GetString() || *end != '\0' || value < INT_MIN || value > UINT_MAX) {
    return UINT(nDefault);
  }
  return UINT(value);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
  CString text;
  text.Format("%d", nValue);
  return WriteProfileString(lpszSection, lpszEntry, text);
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName) {
  if (!m_pRecentFileList) return;
  // Written at once, so that a run that is killed keeps what it opened, and
  // merged with the store, so that two windows keep each other's entries.
  const CString path(lpszPathName);
  if (g_startUpRecentWrite.bStarting &&
      g_startUpRecentWrite.Begin(*m_pRecentFileList, path, m_strRegistryKey, m_strAppName)) {
    m_pRecentFileList->Add(path);
  } else {
    // An entry still on its way is written first, so that the order stays.
    FinishStartUpRecentWrite();
    m_pRecentFileList->UpdateStore(*GetSettingsStore(), [&path](CRecentFileList& list) { list.Add(path); });
  }
  if (CWnd* main = AfxGetMainWnd(); main && main->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    static_cast<CFrameWnd*>(main)->OnRecentFilesChanged();
  }
}

// ---- templates and documents ------------------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  if (pTemplate != nullptr) m_templates.emplace_back(pTemplate);
}

CDocTemplate* CWinApp::GetFirstDocTemplate() const {
  return m_templates.empty() ? nullptr : m_templates.front().get();
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
  CDocTemplate* pTemplate = GetFirstDocTemplate();
  if (pTemplate == nullptr || lpszFileName == nullptr) {
    TRACE("OpenDocumentFile: no document template\n");
    return nullptr;
  }
  return pTemplate->OpenDocumentFile(lpszFileName);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, LPCTSTR lpszTitle, BOOL bOpenFileDialog, CDocTemplate* pTemplate) {
  NativeFileDialogRequest request;
  request.bOpen = bOpenFileDialog;
  request.strTitle = lpszTitle ? lpszTitle : (bOpenFileDialog ? "Open" : "Save As");
  request.strFileName = bOpenFileDialog ? CString() : fileName;
  // One filter per template from its document string ("Bitmap Files (*.bmp)",
  // ".bmp"), then all files. The first filter's extension is the default one.
  for (const auto& t : m_templates) {
    if (pTemplate != nullptr && t.get() != pTemplate) continue;
    CString name, ext;
    if (t->GetDocString(name, CDocTemplate::filterName) && !name.IsEmpty() &&
        t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
      request.filters.push_back(NativeFileFilter{name, CString("*") + ext});
      if (request.strDefaultExt.IsEmpty()) request.strDefaultExt = ext;
    }
  }
  request.filters.push_back(NativeFileFilter{"All Files (*.*)", "*"});
  // The folder of the picture shown, else the one the last file was chosen in.
  const CString current = CurrentDocumentPath();
  if (!current.IsEmpty()) request.preferredFolders.push_back(FolderOf(current));
  const CString last = GetProfileString(kFileDialogSection, kLastFolderEntry);
  if (!last.IsEmpty()) request.preferredFolders.push_back(last);

  CString path;
  BOOL chosen = FALSE;
  if (const auto& handler = framework_testing::FileDialogHandler()) {
    chosen = handler(request, path);
  } else if (NativeBackend* backend = GetNativeBackend()) {
    CWnd* main = AfxGetMainWnd();
    chosen = backend->RunFileDialog(main ? main->GetNative() : nullptr, request, path);
  }
  if (!chosen || path.IsEmpty()) return FALSE;
  fileName = path;
  const CString folder = FolderOf(path);
  if (!folder.IsEmpty()) {
    WriteProfileString(kFileDialogSection, kLastFolderEntry, folder);
    GetSettingsStore()->Flush();
  }
  return TRUE;
}

// ---- command line ---------------------------------------------------------------------------------

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  std::vector<std::string> args;
  for (const CString& arg : m_args) args.push_back(arg.str());
  // After "--" a name that begins with "-" is a name too.
  const std::vector<CommandLineArgument> split = SplitCommandLine(args);
  for (std::size_t i = 0; i < split.size(); ++i) {
    const BOOL bLast = i + 1 == split.size();
    rCmdInfo.ParseParam(split[i].text.c_str(), split[i].bOption ? TRUE : FALSE, bLast);
  }
}

void CWinApp::EnableShellOpen() { m_bShellOpen = TRUE; }

OpenRequestEndpoint::Start CWinApp::OfferToRunningWindow(const CCommandLineInfo& rCmdInfo) {
  using Start = OpenRequestEndpoint::Start;
  m_pOpenRequests.reset();
  NativeBackend* backend = GetNativeBackend();
  if (!m_bShellOpen || backend == nullptr) return Start::Alone;
  std::unique_ptr<OpenRequestEndpoint> endpoint = backend->CreateOpenRequestEndpoint(m_strAppName);
  if (!endpoint) return Start::Alone;
  CString path;
  if (rCmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen && !rCmdInfo.m_strFileName.IsEmpty())
    path = AbsolutePath(rCmdInfo.m_strFileName);
  const Start start = endpoint->Begin(path.IsEmpty() ? nullptr : &path);
  if (start == Start::Serving) m_pOpenRequests = std::move(endpoint);
  return start;
}

void CWinApp::OnOpenRequest(LPCTSTR lpszPathName) {
  // Only into a running main window: while it closes, nothing opens a new one.
  if (lpszPathName == nullptr || AfxGetMainWnd() == nullptr) return;
  // As File Open does it, where the command routing would report a failure.
  try {
    OpenDocumentFile(lpszPathName);
  } catch (CException* e) {
    ReportException(e);
    e->Delete();
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  m_startOffer = OfferToRunningWindow(rCmdInfo);
  // The running window opens the file: no window is made here.
  if (m_startOffer == OpenRequestEndpoint::Start::HandedOver) return FALSE;
  BOOL bResult = TRUE;
  switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // The application's map decides what File New is.
      if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr)) OnFileNew();
      break;
    case CCommandLineInfo::FileOpen:
      try {
        if (OpenDocumentFile(rCmdInfo.m_strFileName) == nullptr) bResult = FALSE;
      } catch (CException* e) {
        // Start-up is no command that could report it: reported here, and
        // then the start ends as for a file the reader refuses. Every file
        // that the start cannot show ends it after its message (status 1),
        // so a window never comes up empty in place of the file asked for.
        ReportException(e);
        e->Delete();
        bResult = FALSE;
      }
      break;
    default:
      break;
  }
  if (AfxGetMainWnd() == nullptr) return FALSE;
  return bResult;
}

// ---- commands --------------------------------------------------------------------------------------

void CWinApp::OnFileNew() {
  CDocTemplate* pTemplate = GetFirstDocTemplate();
  if (pTemplate == nullptr) {
    TRACE("File New: no document template\n");
    return;
  }
  pTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  CString path;
  const BOOL bPicked = DoPromptFileName(path, "Open", TRUE, nullptr);
  // Files handed over while the dialog was open first, the user's pick last.
  if (m_pOpenRequests) m_pOpenRequests->OpenWaiting();
  if (!bPicked) return;
  OpenDocumentFile(path);
}

void CWinApp::OnAppExit() {
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
}

void CWinApp::OnOpenRecentFile(UINT nID) {
  if (!m_pRecentFileList) return;
  int index = int(nID) - int(ID_FILE_MRU_FILE1);
  if (index < 0 || index >= m_pRecentFileList->GetCount()) return;
  CString path = (*m_pRecentFileList)[index];
  BOOL bOpened = FALSE;
  try {
    bOpened = OpenDocumentFile(path) != nullptr;
  } catch (CException* e) {
    ReportException(e);
    e->Delete();
  }
  if (!bOpened) {
    // An entry that no longer opens leaves the list, and the store. The open
    // may have changed the list; find the entry again by its path.
    m_pRecentFileList->UpdateStore(*GetSettingsStore(),
                                   [&path](CRecentFileList& list) { list.Remove(list.Find(path)); });
    if (CWnd* main = AfxGetMainWnd(); main && main->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
      static_cast<CFrameWnd*>(main)->OnRecentFilesChanged();
    }
  }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pRecentFileList && m_pRecentFileList->GetCount() > 0);
}

void CWinApp::ReportException(CException* e) {
  if (e == nullptr) return;
  AfxMessageBox(e->GetErrorMessage(), MB_OK);
}

// ---- message boxes ------------------------------------------------------------------------------------

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
  CString text(lpszText);
  if (const auto& handler = framework_testing::MessageBoxHandler()) return handler(text, nType);
  CWinApp* app = AfxGetApp();
  CString caption = app && app->m_pszAppName ? app->m_pszAppName : "";
  // Debug builds also trace the text: a box's text is drawn, and nothing else
  // outside the program (an end-to-end test) can read it.
  TRACE("AfxMessageBox: %s\n", text.GetString());
  if (NativeBackend* backend = GetNativeBackend()) {
    CWnd* main = AfxGetMainWnd();
    return backend->MessageBox(main ? main->GetNative() : nullptr, text, caption, nType);
  }
  // No desktop to show it on: the text goes to standard error, and the
  // answer is the box's first button.
  std::fprintf(stderr, "%s: %s\n", caption.GetString(), text.GetString());
  switch (nType & 0x0F) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    default:
      return IDOK;
  }
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  if (!LoadResourceString(nIDPrompt, text)) TRACE("AfxMessageBox: no string %u\n", nIDPrompt);
  return AfxMessageBox(text, nType, nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}

// ---- the main routine ----------------------------------------------------------------------------------

namespace {

// The name the program was started by, for its messages: the file name of
// argv[0], else the application's name.
std::string ProgramName(int argc, char** argv, const CWinApp& app) {
  if (argc > 0 && argv != nullptr && argv[0] != nullptr && *argv[0] != '\0') {
    const std::string path(argv[0]);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!name.empty()) return name;
  }
  return app.m_pszAppName ? app.m_pszAppName : "";
}

// "1.0.0.1" from the version block's product version, and its copyright line.
std::string VersionNumber(const VersionResource& version) {
  std::string text;
  for (WORD part : version.productVersion) {
    if (!text.empty()) text += '.';
    text += std::to_string(part);
  }
  return text;
}

std::string VersionString(const VersionResource& version, const char* key) {
  for (std::size_t i = 0; i < version.stringCount; ++i)
    if (std::strcmp(version.strings[i].key, key) == 0) return version.strings[i].value;
  return std::string();
}

// Help and version go to standard output; 0 once written, 1 when the output
// failed (a full disk, a closed pipe), as the user would otherwise read a cut text.
int PrintInformation(const std::string& text) {
  const bool bWritten = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (bWritten) return 0;
  std::fprintf(stderr, "write error on standard output\n");
  return 1;
}

// The framework's switches: help and version answered and the program ends
// (no desktop, no settings, no running window asked); -1 when the program is
// to run.
int AnswerInformationSwitch(const CommandLineSwitches& switches, const std::string& program, const CWinApp& app) {
  const ResourceTable* table = GetResourceTable();
  const std::string appName = app.m_pszAppName ? app.m_pszAppName : program;
  switch (switches.action) {
    case CommandLineSwitches::Action::ShowHelp:
      return PrintInformation(CommandLineUsage(program, appName, table && table->summary ? table->summary : ""));
    case CommandLineSwitches::Action::ShowVersion: {
      const VersionResource* version = table ? table->version : nullptr;
      return PrintInformation(CommandLineVersion(appName, version ? VersionNumber(*version) : std::string(),
                                                 version ? VersionString(*version, "LegalCopyright") : ""));
    }
    case CommandLineSwitches::Action::RefuseOption:
      std::fputs(CommandLineRefusal(program, switches.refusedOption).c_str(), stderr);
      return 2;
    case CommandLineSwitches::Action::Run:
      break;
  }
  return -1;
}

}  // namespace

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) {
    std::fprintf(stderr, "No application object\n");
    return 1;
  }
  std::vector<std::string> raw;
  for (int i = 1; i < argc; ++i) {
    if (argv != nullptr && argv[i] != nullptr) raw.emplace_back(argv[i]);
  }
  const std::string program = ProgramName(argc, argv, *app);
  // Help and version before the desktop starts: they need no display. Options
  // the framework does not know may still be the desktop's.
  if (int code = AnswerInformationSwitch(ReadCommandLineSwitches(raw, false), program, *app); code >= 0) return code;

  // The desktop takes its own options, but only from before "--": what
  // follows it is the program's, also a file whose name looks like an option.
  int nOptions = 0;
  while (nOptions < argc && argv != nullptr && argv[nOptions] != nullptr &&
         (nOptions == 0 || std::strcmp(argv[nOptions], "--") != 0))
    ++nOptions;
  std::vector<char*> desktopArgs(argv, argv + nOptions);
  desktopArgs.push_back(nullptr);
  int nDesktopArgs = nOptions;
  if (NativeBackend* backend = GetNativeBackend()) backend->Initialize(nDesktopArgs, desktopArgs.data());
  std::vector<std::string> remaining;
  for (int i = 1; i < nDesktopArgs; ++i)
    if (desktopArgs[std::size_t(i)] != nullptr) remaining.emplace_back(desktopArgs[std::size_t(i)]);
  for (int i = nOptions; i < argc; ++i)
    if (argv[i] != nullptr) remaining.emplace_back(argv[i]);
  // What is left is ours: an option the framework does not know is refused.
  if (int code = AnswerInformationSwitch(ReadCommandLineSwitches(remaining, true), program, *app); code >= 0)
    return code;

  std::vector<CString> args(remaining.begin(), remaining.end());
  app->SetArguments(std::move(args));

  BOOL bStarted = FALSE;
  g_startUpRecentWrite.bStarting = true;
  // Blocks the start asks to have at hand are faulted in once the first
  // window has been painted (see NativeEvents::Idle).
  global_memory::HoldPreparedBlocks();
  try {
    bStarted = app->InitInstance();
  } catch (CException* e) {
    app->ReportException(e);
    e->Delete();
  }
  if (!bStarted) {
    global_memory::ReleasePreparedBlocks();
    g_startUpRecentWrite.bStarting = false;
    app->FinishStartUpRecentWrite();
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
    // The file went to the running window: all this start was for is done.
    // Nothing of the run is written back either: its recent-file list is the
    // one it read, and writing it would undo what the running window wrote since.
    if (app->StartOffer() == OpenRequestEndpoint::Start::HandedOver) return 0;
    app->ExitInstance();
    return 1;
  }
  return app->Run();
}
