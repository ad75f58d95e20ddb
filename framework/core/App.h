// CWinApp: the application object, start-up (command line, first document),
// File New / Open / recent files / Exit, the settings store, and the global
// helpers AfxGetApp, AfxGetMainWnd, AfxMessageBox and AfxWinMain.
//
// The program defines exactly one static object of a class derived from
// CWinApp; its construction registers it as the application.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/CmdTarget.h"
#include "framework/core/Document.h"
#include "framework/core/OpenRequests.h"
#include "framework/core/RecentFileList.h"
#include "framework/core/MessageBoxTypes.h"
#include "framework/core/ResourceTypes.h"
#include "framework/core/Settings.h"
#include "framework/core/StandardIds.h"
#include "framework/core/String.h"

class CWnd;
class CException;

// ---- the command line ------------------------------------------------------------------
class CCommandLineInfo {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };
  virtual ~CCommandLineInfo() = default;
  // One argument: bFlag when it began with "-" (the text after it is given),
  // bLast for the last one. The first argument that is not a flag names the
  // file to open; flags and further names are ignored.
  virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

  int m_nShellCommand = FileNew;
  CString m_strFileName;
};

// ---- the application -----------------------------------------------------------------------
class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  // No name: the name is taken from string AFX_IDS_APP_TITLE. The inline form
  // hands the program's resource table to the framework from the program's own
  // code, so the table is always linked in.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr) { Construct(lpszAppName, &g_resourceTable); }
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // ---- start and end -----------------------------------------------------------------
  virtual BOOL InitInstance();  // base: TRUE
  virtual int ExitInstance();   // writes the recent-file list back; 0
  // The message loop until the main window is closed; then ExitInstance's code.
  virtual int Run();
  // Called when the event loop is about to wait; base: nothing more to do (FALSE).
  virtual BOOL OnIdle(LONG lCount);

  // ---- settings ----------------------------------------------------------------------
  // Names the settings store: under the key, the application's name.
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  // The recent-file list of at most nMaxMRU entries, read from the store.
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  void SaveStdProfileSettings();
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  SettingsStore* GetSettingsStore();
  CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }
  virtual void AddToRecentFileList(LPCTSTR lpszPathName);

  // ---- templates and documents ----------------------------------------------------------
  // The application owns the template from here on.
  void AddDocTemplate(CDocTemplate* pTemplate);
  CDocTemplate* GetFirstDocTemplate() const;
  // Opens the file through the first template; NULL when the open fails. File
  // exceptions pass on to the caller.
  virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
  // Asks the desktop's Open dialog (filter and extension from the template's
  // document string); FALSE when cancelled.
  BOOL DoPromptFileName(CString& fileName, LPCTSTR lpszTitle, BOOL bOpenFileDialog, CDocTemplate* pTemplate);

  // ---- command line ----------------------------------------------------------------------
  // The arguments after the program's name (AfxWinMain sets them).
  void SetArguments(std::vector<CString> args) { m_args = std::move(args); }
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  // FileNew: File New. FileOpen: the file opened as by File Open; a file that
  // cannot be opened is reported and start-up goes on with a new document; a
  // file the document refuses gives FALSE. FALSE also when no main window exists.
  // After EnableShellOpen, a FileOpen start first offers the file to a window
  // of the program already running for this user and display; when that window
  // takes it, this gives FALSE at once and the process ends with status 0.
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
  // Open requests from later starts of the program come to this process while
  // its main window runs, and are opened as File Open does.
  void EnableShellOpen();
  // What the offer of ProcessShellCommand came to: HandedOver once a running
  // window took the file (the start then has nothing more to do), Serving when
  // this process takes the requests of later starts, Alone otherwise (also
  // before any offer).
  OpenRequestEndpoint::Start StartOffer() const { return m_startOffer; }
  // The recent-file entry of the file the start opened is written while the
  // window is made; this waits for it (AfxWinMain and Run call it before the
  // window can be painted). Nothing to do afterwards.
  void FinishStartUpRecentWrite();
  void Enable3dControls() {}

  // ---- commands ----------------------------------------------------------------------------
  void OnFileNew();
  void OnFileOpen();
  void OnAppExit();
  void OnOpenRecentFile(UINT nID);
  void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);

  // Reports an exception that ended a command: a message box with its text.
  void ReportException(CException* e);
  // A file another start of the program handed over: opened as File Open does,
  // a refusal or failure reported in this window.
  virtual void OnOpenRequest(LPCTSTR lpszPathName);

  const char* m_pszAppName = nullptr;   // "Vistrel"
  const char* m_pszRegistryKey = nullptr;
  CWnd* m_pMainWnd = nullptr;

 protected:
  void Construct(LPCTSTR lpszAppName, const ResourceTable* pResources);

  CString m_strAppName;
  CString m_strRegistryKey;
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;
  std::unique_ptr<CRecentFileList> m_pRecentFileList;
  std::shared_ptr<SettingsStore> m_pSettings;
  std::vector<CString> m_args;
  // With EnableShellOpen: offers the file to open to a running window, or
  // makes this process the endpoint for later starts.
  OpenRequestEndpoint::Start OfferToRunningWindow(const CCommandLineInfo& rCmdInfo);
  BOOL m_bShellOpen = FALSE;
  // Set when the recent files are read: their folders are cleared of what
  // killed saves left there at the first idle moment, after the window shows.
  BOOL m_bClearLeftovers = FALSE;
  OpenRequestEndpoint::Start m_startOffer = OpenRequestEndpoint::Start::Alone;
  std::unique_ptr<OpenRequestEndpoint> m_pOpenRequests;

  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
// The application's main window, or NULL.
CWnd* AfxGetMainWnd();
// A message box with the application's name as caption, modal to the main
// window; returns the button pressed (IDOK for MB_OK).
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// Container support for embedded controls: nothing to do here.
inline void AfxEnableControlContainer(void* pOccManager = nullptr) { (void)pOccManager; }
// The framework's main routine: the backend's initialisation, InitInstance,
// the message loop, ExitInstance. Returns the process exit code (1 when
// InitInstance fails).
int AfxWinMain(int argc, char** argv);
