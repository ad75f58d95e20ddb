/*
 * Keeps the window tree and each window's state in core, and passes them on to a native
 * counterpart when a backend is installed. Creation runs from CreateEx through CreateNative to
 * WM_CREATE, and SendMessage takes messages through WindowProc to the On... handlers. Teardown is
 * split: DestroyWindow runs the virtual steps and ReleaseWindow the plain ones, which the
 * destructor shares. Handlers may delete windows, so a set of live objects lets a pointer be
 * tested before it is used.
 */
#include "framework/core/Window.h"

#include <algorithm>
#include <unordered_set>

#include "framework/core/App.h"
#include "framework/core/File.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"

namespace {

// Every CWnd object alive; calls from the backend check against it. Never
// destroyed: windows held by static objects go away during static destruction.
std::unordered_set<const CWnd*>& LiveWindows() {
  static auto* windows = new std::unordered_set<const CWnd*>;
  return *windows;
}

// The keyboard focus when no backend keeps it.
CWnd*& FocusWindow() {
  static CWnd* focus = nullptr;
  return focus;
}

}  // namespace

// Looks up the address alone and never reads the object, so a pointer to a deleted window may be
// passed.
BOOL IsLiveWindow(const CWnd* pWnd) { return pWnd != nullptr && LiveWindows().count(pWnd) != 0; }

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() { LiveWindows().insert(this); }

CWnd::~CWnd() {
  // The derived parts are gone: no virtual step may run from here.
  ReleaseWindow();
  // Comes last, so the object still counts as live while its children are torn down.
  LiveWindows().erase(this);
}

void CWnd::ReleaseWindow() {
  // Done before the m_bCreated test, because SetFocus can record a window that was not created.
  if (FocusWindow() == this) FocusWindow() = nullptr;
  if (!m_bCreated) return;
  // DestroyWindow has set this already; the destructor has not. It makes a DestroyWindow call from
  // a child's handler return FALSE instead of starting a second teardown.
  m_bDestroying = TRUE;
  while (!m_children.empty()) {
    // The child's own ReleaseWindow erases it from m_children, so the loop reads the back anew
    // each time instead of iterating. The child may be deleted by the call; afterwards only its
    // address is compared.
    CWnd* child = m_children.back();
    child->DestroyWindow();
    // A child that did not leave the list by itself must not stall the loop.
    if (!m_children.empty() && m_children.back() == child) m_children.pop_back();
  }
  m_pNative.reset();
  if (m_pParentWnd != nullptr) {
    auto& siblings = m_pParentWnd->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  // Back to the state before creation, so CreateEx accepts the object again.
  m_pParentWnd = nullptr;
  m_bCreated = FALSE;
  m_bDestroying = FALSE;
}

// ---- creation ----------------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

// WS_CHILD is added whatever style is given; a top-level window has to go through CreateEx.
BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* lpParam) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, lpParam);
}

// After a FALSE the caller must not touch an object with m_bAutoDelete set: PostNcDestroy may have
// deleted it.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, void* lpParam) {
  // Leaves without fail(), since PostNcDestroy could delete an object whose window is in use.
  if (m_bCreated) {
    TRACE("CWnd::CreateEx: the window already exists\n");
    return FALSE;
  }
  // IsLiveWindow has to come first, because IsWindow reads the parent object.
  if (pParentWnd != nullptr && (!IsLiveWindow(pParentWnd) || !pParentWnd->IsWindow())) {
    TRACE("CWnd::CreateEx: the parent window does not exist\n");
    return FALSE;
  }
  CREATESTRUCT cs;
  cs.lpCreateParams = lpParam;
  cs.hwndParent = pParentWnd;
  cs.nID = nID;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.style = dwStyle;
  cs.lpszName = lpszWindowName;
  cs.lpszClass = lpszClassName;
  cs.dwExStyle = dwExStyle;

  auto fail = [this]() {
    // Objects the framework made delete themselves on every failed creation,
    // as after a destroyed window.
    PostNcDestroy();
    return FALSE;
  };
  if (!PreCreateWindow(cs)) return fail();

  // Everything is read back from cs, not from the arguments, so that changes made by
  // PreCreateWindow count. A rect of {10, 20, 110, 70} gives cx 100 and cy 50; if PreCreateWindow
  // sets cx to 200, m_rect becomes {10, 20, 210, 70}.
  m_dwStyle = cs.style;
  m_dwExStyle = cs.dwExStyle;
  m_strText = cs.lpszName;
  m_nID = cs.nID;
  m_pParentWnd = cs.hwndParent;
  m_rect = RECT{cs.x, cs.y, LONG(cs.x) + cs.cx, LONG(cs.y) + cs.cy};

  if (NativeBackend* backend = GetNativeBackend()) {
    NativeCreateParams params;
    params.dwStyle = m_dwStyle;
    params.dwExStyle = m_dwExStyle;
    params.nID = m_nID;
    params.strText = m_strText;
    params.rect = m_rect;
    params.pParentWnd = m_pParentWnd;
    m_pNative = CreateNative(*backend, params);
    if (!m_pNative) {
      TRACE("CWnd::CreateEx: the desktop could not make the window\n");
      // The window has not joined the parent's child list yet, and ReleaseWindow skips a window
      // that was not created, so the link is cleared here.
      m_pParentWnd = nullptr;
      return fail();
    }
  }
  // Set before WM_CREATE: OnCreate may make child windows, whose CreateEx demands a parent that
  // IsWindow, and DestroyWindow below does nothing without it.
  m_bCreated = TRUE;
  if (m_pParentWnd != nullptr) m_pParentWnd->m_children.push_back(this);
  OnNativeCreated();

  // An exception thrown in OnCreate ends up here too, as SendMessage turns it into -1.
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    TRACE("CWnd::CreateEx: OnCreate refused the window\n");
    DestroyWindow();  // ends with PostNcDestroy
    return FALSE;
  }
  // A top-level window is not shown here even with WS_VISIBLE; that takes a ShowWindow call.
  if (m_pNative && (m_dwStyle & WS_VISIBLE) && (m_dwStyle & WS_CHILD)) m_pNative->Show(true);
  return TRUE;
}

std::unique_ptr<NativeWindow> CWnd::CreateNative(NativeBackend& backend, const NativeCreateParams& params) {
  NativeWindow* parent = params.pParentWnd ? params.pParentWnd->GetNative() : nullptr;
  return backend.CreateChildWindow(this, parent, params);
}

int CWnd::OnCreate(LPCREATESTRUCT) { return 0; }

// WM_DESTROY goes out while the children and the native still exist, so OnDestroy can still use
// them. The m_bDestroying test stops a handler from starting the teardown again.
BOOL CWnd::DestroyWindow() {
  if (!m_bCreated || m_bDestroying) return FALSE;
  m_bDestroying = TRUE;
  SendMessage(WM_DESTROY);
  ReleaseWindow();
  PostNcDestroy();  // may delete this
  return TRUE;
}

void CWnd::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

void CWnd::OnClose() { DestroyWindow(); }

void CWnd::OnPaint() { m_bInvalid = FALSE; }

// ---- messages ---------------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // An exception that ends a message's handling is reported here, as the user
  // asked for the work that failed.
  try {
    return WindowProc(message, wParam, lParam);
  } catch (CException* e) {
    if (CWinApp* app = AfxGetApp()) {
      app->ReportException(e);
    } else {
      AfxMessageBox(e->GetErrorMessage(), MB_OK);
    }
    e->Delete();
    // The -1 makes CreateEx destroy the half-made window; for other messages 0 reads as not
    // handled.
    return message == WM_CREATE ? -1 : 0;
  }
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    case WM_CREATE: {
      auto* cs = reinterpret_cast<LPCREATESTRUCT>(lParam);
      // A message map entry for WM_CREATE takes the place of the virtual OnCreate.
      const MessageMapEntry* e = FindMessageEntry(WM_CREATE, 0, 0);
      if (e != nullptr && e->pfnCreate != nullptr) return (this->*e->pfnCreate)(cs);
      return OnCreate(cs);
    }
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    default:
      return 0;
  }
}

// MAKEWPARAM(100, 1) is 0x10064, which splits into nID 100 and nCode 1.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
  UINT nID = LOWORD(wParam);
  int nCode = HIWORD(wParam);  // 0: a menu, accelerator or toolbar command
  return OnCmdMsg(nID, nCode, nullptr);
}

// ---- family ---------------------------------------------------------------------------------

CFrameWnd* CWnd::GetParentFrame() const {
  for (CWnd* p = m_pParentWnd; p != nullptr; p = p->m_pParentWnd) {
    if (p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(p);
  }
  return nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  for (CWnd* child : m_children) {
    if (child->GetDlgCtrlID() == nID) return child;
  }
  return nullptr;
}

// A direct child wins over a deeper window with the same id; after that each child's branch is
// searched in turn, in list order.
CWnd* CWnd::GetDescendantWindow(int nID) const {
  if (CWnd* direct = GetDlgItem(nID)) return direct;
  for (CWnd* child : m_children) {
    if (CWnd* found = child->GetDescendantWindow(nID)) return found;
  }
  return nullptr;
}

// ---- state ----------------------------------------------------------------------------------------

void CWnd::SetWindowText(LPCTSTR lpszString) {
  m_strText = lpszString;
  if (m_pNative) m_pNative->SetText(m_strText);
}

// The native is asked first, because nothing here updates m_strText when the native's text changes
// by itself.
void CWnd::GetWindowText(CString& rString) const { rString = m_pNative ? m_pNative->GetText() : m_strText; }

int CWnd::GetWindowTextLength() const {
  CString text;
  GetWindowText(text);
  return text.GetLength();
}

// Bits are removed before others are added, so a bit in both masks ends up set. From 0x50000000,
// removing WS_VISIBLE and adding WS_DISABLED gives 0x48000000.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
  DWORD style = (m_dwStyle & ~dwRemove) | dwAdd;
  if (style == m_dwStyle) return FALSE;
  m_dwStyle = style;
  if (m_pNative) m_pNative->SetStyle(m_dwStyle);
  return TRUE;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
  // Looks at this window's own bit only, so it can be TRUE under a hidden parent, where
  // IsWindowVisible gives FALSE.
  BOOL wasVisible = (m_dwStyle & WS_VISIBLE) != 0;
  if (nCmdShow == SW_HIDE) {
    m_dwStyle &= ~WS_VISIBLE;
  } else {
    m_dwStyle |= WS_VISIBLE;
  }
  if (m_pNative) m_pNative->Show(nCmdShow != SW_HIDE);
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
  if (!m_bCreated) return FALSE;
  if (m_pNative) return m_pNative->IsVisible();
  for (const CWnd* p = this; p != nullptr; p = p->m_pParentWnd) {
    if ((p->m_dwStyle & WS_VISIBLE) == 0) return FALSE;
  }
  return TRUE;
}

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  if (m_pNative) {
    *lpRect = m_pNative->GetClientRect();
  } else {
    *lpRect = RECT{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
  }
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
  if (lpRect != nullptr) *lpRect = m_rect;
}

void CWnd::MoveWindow(const RECT& rect, BOOL) {
  m_rect = rect;
  if (m_pNative) m_pNative->Move(rect);
  // Called on each move, even when the size stays the same, and directly, so SendMessage does not
  // catch an exception from it.
  OnSize(0, rect.right - rect.left, rect.bottom - rect.top);
}

void CWnd::Invalidate(BOOL bErase) { InvalidateRect(nullptr, bErase); }

void CWnd::InvalidateRect(const RECT* lpRect, BOOL) {
  if (!m_bCreated) return;
  m_bInvalid = TRUE;
  if (m_pNative) m_pNative->Invalidate(lpRect);
}

void CWnd::UpdateWindow() {
  if (m_pNative) m_pNative->Update();
}

CWnd* CWnd::SetFocus() {
  CWnd* previous = FocusWindow();
  if (m_pNative) {
    m_pNative->SetFocus();  // the backend reports the changes
    return IsLiveWindow(previous) ? previous : nullptr;
  }
  // Without a desktop the focus is kept here, so that a control still learns
  // that it lost it.
  if (previous == this) return previous;
  // Recorded before the handlers run, as OnKillFocus may move the focus again or delete windows.
  // OnSetFocus follows only if the focus is still here; deleting this window clears the record, so
  // that test fails as well.
  FocusWindow() = this;
  if (IsLiveWindow(previous) && previous->IsWindow()) previous->OnKillFocus();
  if (FocusWindow() == this) OnSetFocus();
  return IsLiveWindow(previous) ? previous : nullptr;
}

void CWnd::SetAccessibleName(LPCTSTR lpszName) {
  // Nothing reads it without a desktop.
  if (m_pNative) m_pNative->SetAccessibleName(CString(lpszName));
}

void CWnd::SetAccessibleDescription(LPCTSTR lpszDescription) {
  if (m_pNative) m_pNative->SetAccessibleDescription(CString(lpszDescription));
}

void CWnd::DragAcceptFiles(BOOL bAccept) {
  if (bAccept) {
    m_dwExStyle |= WS_EX_ACCEPTFILES;
  } else {
    m_dwExStyle &= ~WS_EX_ACCEPTFILES;
  }
  // Only a frame's native takes the call; for other windows just the style bit changes.
  if (auto* frame = dynamic_cast<NativeFrame*>(m_pNative.get())) frame->DragAcceptFiles(bAccept != FALSE);
}
