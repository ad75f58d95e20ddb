/*
 * Runs a top-level window that holds control bars and one active view, and passes menus, docking
 * and layout on to a native frame object. LoadFrame starts creation; OnCreate then makes the view
 * from the creation context, and OnNativeCreated fills the native frame from the resources. The
 * active view pointer is the shared state: the title, command routing, focus and closing all start
 * from it, so InitialUpdateFrame sets it before the rest and OnDestroy clears it. Methods that
 * need the native frame do nothing while there is none.
 */
#include "framework/core/FrameWnd.h"

#include "framework/core/App.h"
#include "framework/core/ControlBar.h"
#include "framework/core/Document.h"
#include "framework/core/Native.h"
#include "framework/core/RecentFileList.h"
#include "framework/core/Resources.h"
#include "framework/core/StandardIds.h"
#include "framework/core/View.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

// The unchecked cast relies on CreateNative, which asks the backend for a frame. Null stays null,
// so callers test the result.
NativeFrame* CFrameWnd::GetNativeFrame() const { return static_cast<NativeFrame*>(GetNative()); }

std::unique_ptr<NativeWindow> CFrameWnd::CreateNative(NativeBackend& backend, const NativeCreateParams& params) {
  return backend.CreateFrame(this, params);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // A frame is a top-level window; its caption comes from OnUpdateFrameTitle.
  cs.style &= ~WS_CHILD;
  return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  // Number and title are stored before CreateEx because OnNativeCreated reads both to find the
  // menu, accelerators and icon and to set the caption.
  m_nIDResource = nIDResource;
  CString docString;
  if (LoadResourceString(nIDResource, docString)) m_strTitle = ExtractSubString(docString, 0);
  if (!CreateEx(0, nullptr, m_strTitle, dwDefaultStyle, RECT{0, 0, 0, 0}, pParentWnd, 0, pContext)) {
    return FALSE;  // an auto-deleting frame is gone already
  }
  // The cast picks the overload that takes a string number. It has an effect only if a status bar
  // was made during creation.
  SetMessageText(UINT(AFX_IDS_IDLEMESSAGE));
  return TRUE;
}

// Each resource is optional: one that is not found leaves that part of the native frame unset. The
// recent files come last, since they are shown in the menu set here.
void CFrameWnd::OnNativeCreated() {
  NativeFrame* native = GetNativeFrame();
  if (native == nullptr) return;
  if (const auto* menu = FindMenuResource(m_nIDResource)) native->SetMenu(menu->data, menu->count);
  if (const auto* accel = FindAcceleratorResource(m_nIDResource)) native->SetAccelerators(accel->data, accel->count);
  if (const BinaryResource* icon = FindIconResource(m_nIDResource)) native->SetIcon(icon->data, icon->size);
  native->SetText(m_strTitle);
  OnRecentFilesChanged();
}

void CFrameWnd::OnRecentFilesChanged() {
  NativeFrame* native = GetNativeFrame();
  if (native == nullptr) return;
  CWinApp* app = AfxGetApp();
  CRecentFileList* list = app ? app->GetRecentFileList() : nullptr;
  // Without an application or a list an empty vector is sent, so no old entries stay in the menu.
  native->SetRecentFiles(list ? list->GetMenuTexts() : std::vector<CString>());
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  // This is the pContext given to LoadFrame, carried through CreateEx as the creation parameter. A
  // view that cannot be made turns into -1 here, which makes the creation of the frame fail.
  auto* pContext = static_cast<CCreateContext*>(lpcs ? lpcs->lpCreateParams : nullptr);
  return OnCreateClient(lpcs, pContext) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  // A missing context or view class is no error: the frame is then created without a view.
  if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) {
    if (CreateView(pContext, AFX_IDW_PANE_FIRST) == nullptr) return FALSE;
  }
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) return nullptr;
  CObject* object = pContext->m_pNewViewClass->CreateObject();
  if (object == nullptr) {
    TRACE("Failed to create the view: its class cannot be created dynamically\n");
    return nullptr;
  }
  // Tested before the cast to CWnd. An object of another kind has no window that could delete it,
  // so it is deleted here.
  if (!object->IsKindOf(RUNTIME_CLASS(CWnd))) {
    TRACE("Failed to create the view: %s is not a window\n", pContext->m_pNewViewClass->m_lpszClassName);
    delete object;
    return nullptr;
  }
  auto* pView = static_cast<CWnd*>(object);
  // Set before Create, so that a view whose creation fails frees itself; deleting it here as well
  // would free it twice.
  pView->m_bAutoDelete = TRUE;
  if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, nID, pContext)) {
    TRACE("Failed to create the view window\n");
    return nullptr;  // deleted itself
  }
  return pView;
}

void CFrameWnd::SetActiveView(CView* pViewNew) { m_pViewActive = pViewNew; }

CDocument* CFrameWnd::GetActiveDocument() const {
  return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  // A view that is already active is kept. Otherwise the first pane is taken, and this comes first
  // because the title below is built from the active view's document.
  if (m_pViewActive == nullptr) {
    CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
    if (pane != nullptr && pane->IsKindOf(RUNTIME_CLASS(CView))) SetActiveView(static_cast<CView*>(pane));
  }
  if (pDoc != nullptr) {
    // A copy: a view's update may not change the list, but nothing here relies on that.
    std::vector<CView*> views = pDoc->GetViews();
    for (CView* view : views) {
      // A document can have views in other frames, which are passed over. The liveness test covers
      // a view destroyed by the update of one before it.
      if (IsLiveWindow(view) && view->GetParentFrame() == this) view->OnInitialUpdate();
    }
  }
  OnUpdateFrameTitle(TRUE);
  if (bMakeVisible && (GetStyle() & WS_VISIBLE) == 0) ShowWindow(SW_SHOW);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CDocument* pDoc = GetActiveDocument();
  if (bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) && pDoc != nullptr) {
    CString title = pDoc->GetTitle();
    // An empty frame title adds no separator, so the document's title then stands alone.
    if (!m_strTitle.IsEmpty()) title += CString(" - ") + m_strTitle;
    SetWindowText(title);
  } else {
    SetWindowText(m_strTitle);
  }
}

// ---- control bars ----------------------------------------------------------------------

CControlBar* CFrameWnd::GetControlBar(UINT nID) const {
  for (CWnd* child : GetChildren()) {
    // The id alone does not decide: a child with the same id that is no control bar is passed
    // over, which the cast relies on.
    if (UINT(child->GetDlgCtrlID()) == nID && child->IsKindOf(RUNTIME_CLASS(CControlBar))) {
      return static_cast<CControlBar*>(child);
    }
  }
  return nullptr;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
  m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
  if (NativeFrame* native = GetNativeFrame()) native->EnableDocking(m_dwDockStyle);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, const RECT*) {
  if (pBar == nullptr || !pBar->IsWindow()) return;
  // Stays zero until EnableDocking has been called with at least one side, and then no bar can be
  // docked.
  DWORD allowed = pBar->GetDockingStyle() & m_dwDockStyle;
  // A particular side asked for, else the bar's current side, else the
  // first side both allow, from the top.
  DWORD side = 0;
  switch (nDockBarID) {
    case 0xE81B: side = CBRS_ALIGN_TOP; break;     // AFX_IDW_DOCKBAR_TOP
    case 0xE81C: side = CBRS_ALIGN_LEFT; break;    // AFX_IDW_DOCKBAR_LEFT
    case 0xE81D: side = CBRS_ALIGN_RIGHT; break;   // AFX_IDW_DOCKBAR_RIGHT
    case 0xE81E: side = CBRS_ALIGN_BOTTOM; break;  // AFX_IDW_DOCKBAR_BOTTOM
    default: break;
  }
  if (side == 0) side = pBar->GetBarStyle() & allowed;
  if (side == 0) side = allowed;
  // Reduces several sides to one. If both allow top and left and neither a side nor a current one
  // is given, side holds both bits and the top is taken.
  for (DWORD s : {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT}) {
    if (side & s) {
      side = s;
      break;
    }
  }
  // A requested side that is not allowed ends here; the bar is not moved to another side instead.
  if ((side & allowed) == 0) {
    TRACE("DockControlBar: the bar and the frame share no side to dock at\n");
    return;
  }
  // Only the alignment bits change. The chosen side is remembered in the style, so a later call
  // without a particular side docks the bar there again.
  pBar->SetBarStyle((pBar->GetBarStyle() & ~CBRS_ALIGN_ANY) | side);
  NativeFrame* native = GetNativeFrame();
  // A bar whose native part is not a toolbar gives null here: its style is updated, but nothing is
  // docked.
  auto* nativeBar = dynamic_cast<NativeToolBar*>(pBar->GetNative());
  if (native != nullptr && nativeBar != nullptr) native->DockControlBar(nativeBar, side);
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
  if (pBar == nullptr || !pBar->IsWindow()) return;
  pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  RecalcLayout();
}

void CFrameWnd::RecalcLayout(BOOL) {
  if (NativeFrame* native = GetNativeFrame()) native->RecalcLayout();
}

void CFrameWnd::OnBarCheck(UINT nID) {
  if (CControlBar* bar = GetControlBar(nID)) ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0);
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
  CControlBar* bar = GetControlBar(pCmdUI->m_nID);
  if (bar == nullptr) {
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(0);
    return;
  }
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck((bar->GetStyle() & WS_VISIBLE) != 0);
}

// ---- message pane ------------------------------------------------------------------------

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
  CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR);
  if (bar == nullptr || !bar->IsKindOf(RUNTIME_CLASS(CStatusBar))) return;
  auto* status = static_cast<CStatusBar*>(bar);
  // The message goes to the pane with the separator id, wherever it stands, and to pane 0 if there
  // is none.
  int pane = status->CommandToIndex(ID_SEPARATOR);
  status->SetPaneText(pane < 0 ? 0 : pane, lpszText);
}

void CFrameWnd::SetMessageText(UINT nID) {
  CString text;
  if (nID == 0) {
    LoadResourceString(AFX_IDS_IDLEMESSAGE, text);
  } else if (LoadResourceString(nID, text)) {
    text = ExtractSubString(text, 0);  // the prompt; the tooltip follows "\n"
  }
  SetMessageText(text);
}

// ---- routing -------------------------------------------------------------------------------

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra) {
  CView* pView = GetActiveView();
  // The pointer is tested for a live window before use. The first handler that returns TRUE ends
  // the routing, so a view can take a command before the frame or the application sees it.
  if (pView != nullptr && IsLiveWindow(pView) && pView->OnCmdMsg(nID, nCode, pExtra)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra);
}

// ---- closing ----------------------------------------------------------------------------------

void CFrameWnd::OnClose() {
  CDocument* pDoc = GetActiveDocument();
  if (pDoc != nullptr) {
    // Closes the document: its contents go, then its frames (this one among
    // them) and the document itself. The document is never marked modified,
    // so there is nothing to ask before.
    pDoc->OnCloseDocument();
    return;
  }
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  // Cleared first, so that commands, focus changes or title updates that still arrive do not reach
  // a view that is going away.
  m_pViewActive = nullptr;
  CWinApp* app = AfxGetApp();
  // Only the main window ends the application; another frame closes without quitting.
  if (app != nullptr && app->m_pMainWnd == this) {
    // From here on nobody finds the main window (a control losing the focus
    // on the way out finds no toolbar).
    app->m_pMainWnd = nullptr;
    if (NativeBackend* backend = GetNativeBackend()) backend->Quit(0);
  }
}

void CFrameWnd::OnSetFocus() {
  if (m_pViewActive != nullptr && IsLiveWindow(m_pViewActive)) m_pViewActive->SetFocus();
}

void CFrameWnd::OnDropFiles(const std::vector<CString>& paths) {
  // A single-document frame shows one file: the first one dropped.
  if (paths.empty()) return;
  if (CWinApp* app = AfxGetApp()) app->OpenDocumentFile(paths.front());
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DROPFILES) {
    // The vector belongs to the sender and is only read here. A null pointer is ignored, and the
    // message counts as handled either way.
    if (const auto* paths = reinterpret_cast<const std::vector<CString>*>(lParam)) OnDropFiles(*paths);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
