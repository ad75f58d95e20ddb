// CFrameWnd: the main window. It is made by the document template from a
// resource number (menu, accelerators, icon, title), holds the control bars and
// the view, and routes commands: active view → its document → the frame → the
// application; the first message-map entry that matches takes the command.
#pragma once

#include "framework/core/Window.h"

class CView;
class CDocument;
class CDocTemplate;
class CControlBar;
class NativeFrame;

// What a frame needs to make its view: handed through CREATESTRUCT::lpCreateParams.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
};

constexpr DWORD FRAME_DEFAULT_STYLE = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // Creates the window from resource nIDResource: title (first field of string
  // nIDResource), menu, accelerators and icon of that number. FALSE when the
  // window cannot be made (OnCreate gave -1...).
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = FRAME_DEFAULT_STYLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  // ---- view and document ------------------------------------------------------------
  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* pViewNew);
  CDocument* GetActiveDocument() const;
  // Makes the view of pContext as child AFX_IDW_PANE_FIRST; NULL on failure.
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  // The first update of the views and of the title after a New or Open.
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  // "page.bmp - Vistrel", "Untitled - Vistrel" (FWS_ADDTOTITLE), else the title.
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  const CString& GetTitle() const { return m_strTitle; }
  void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }

  // ---- control bars ------------------------------------------------------------------
  // The control bar with that window id among the frame's children, or NULL.
  CControlBar* GetControlBar(UINT nID) const;
  void EnableDocking(DWORD dwDockStyle);
  // Docks the bar at a side it and the frame allow (the top first).
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, const RECT* lpRect = nullptr);
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay = FALSE);
  void RecalcLayout(BOOL bNotify = TRUE);
  DWORD GetDockStyle() const { return m_dwDockStyle; }

  // ---- status bar message pane --------------------------------------------------------
  // Shows the text in pane 0 of the status bar (AFX_IDW_STATUS_BAR), if there is one.
  void SetMessageText(LPCTSTR lpszText);
  // The prompt of a command (the text before "\n" of its string) or, for 0, the
  // idle message "Ready".
  void SetMessageText(UINT nID);
  // Files dropped on the frame: the first is opened as by File Open.
  virtual void OnDropFiles(const std::vector<CString>& paths);

  // Routing: view → document → frame → application.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
  // WM_DROPFILES carries a const std::vector<CString>* in lParam.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  NativeFrame* GetNativeFrame() const;

  // The recent-file list changed: the native menu shows it again.
  void OnRecentFilesChanged();

 protected:
  int OnCreate(LPCREATESTRUCT lpcs) override;
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  void OnClose() override;
  void OnDestroy() override;
  void OnSetFocus() override;
  std::unique_ptr<NativeWindow> CreateNative(NativeBackend& backend, const NativeCreateParams& params) override;
  void OnNativeCreated() override;

  // View Toolbar / View Status Bar: the bar whose window id is the command id.
  void OnBarCheck(UINT nID);
  void OnUpdateControlBarMenu(CCmdUI* pCmdUI);

  CView* m_pViewActive = nullptr;
  CString m_strTitle;        // "Vistrel"
  UINT m_nIDResource = 0;
  DWORD m_dwDockStyle = 0;

  DECLARE_MESSAGE_MAP()
};
