#include "framework/core/Native.h"

#include "framework/core/App.h"
#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Resources.h"
#include "framework/core/View.h"
#include "framework/win32/GlobalMemory.h"

namespace {

bool g_bPainted = false;
bool g_bReleasedPreparations = false;

// The static sits inside a function and is returned by reference, so getter and setter share one
// slot that is ready even during static initialisation.
NativeBackend*& CurrentBackend() {
  static NativeBackend* backend = nullptr;
  return backend;
}

// A window the desktop may still speak about: alive, and neither it nor a
// window above it on its way out.
bool IsReachable(const CWnd* pWnd) {
  for (const CWnd* p = pWnd; p != nullptr; p = p->GetParent()) {
    // IsLiveWindow stands first so that a false answer stops the test before a member is called
    // through a stale pointer.
    if (!IsLiveWindow(p) || !p->IsWindow() || p->IsBeingDestroyed()) return false;
  }
  return pWnd != nullptr;
}

// Commands of a bar's buttons belong to the bar's frame.
CWnd* CommandTarget(CWnd* pWnd) {
  // GetDockingFrame may give NULL, so callers test the result. Other windows, dialogs included,
  // are their own target.
  if (pWnd->IsKindOf(RUNTIME_CLASS(CControlBar))) return static_cast<CControlBar*>(pWnd)->GetDockingFrame();
  return pWnd;
}

CFrameWnd* FrameOf(CWnd* pWnd) {
  if (pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(pWnd);
  return pWnd->GetParentFrame();
}

}  // namespace

// The steps of a window that only the desktop's reports start.
struct WindowAccess {
  static void SetFocus(CWnd* pWnd) { pWnd->OnSetFocus(); }
  static void Size(CWnd* pWnd, int cx, int cy) {
    // Only the size comes from the desktop: left 10 and cx 200 give right 210. The rectangle is
    // set before OnSize, so a handler sees the new one.
    pWnd->m_rect.right = pWnd->m_rect.left + cx;
    pWnd->m_rect.bottom = pWnd->m_rect.top + cy;
    pWnd->OnSize(0, cx, cy);
  }
};

NativeBackend* GetNativeBackend() { return CurrentBackend(); }

void SetNativeBackend(NativeBackend* pBackend) { CurrentBackend() = pBackend; }

namespace NativeEvents {

void CommandChosen(CWnd* pWnd, UINT nID) {
  if (!IsReachable(pWnd)) return;
  CWnd* target = CommandTarget(pWnd);
  // The target can be a different window from the one just checked, so it is tested on its own.
  if (target == nullptr || !IsReachable(target)) return;
  // Accelerators and stale buttons may name a command that is disabled now.
  CCmdUI state;
  state.m_nID = nID;
  target->UpdateCommandState(&state);
  if (!state.m_bEnabled) return;
  // Notification code 0 and a zero lParam mark a command; ControlNotify sends the same message
  // with the control's code and pointer.
  target->SendMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
}

NativeCommandState QueryCommandState(CWnd* pWnd, UINT nID) {
  NativeCommandState result;
  // An unreachable window answers with the defaults, disabled and unchecked.
  if (!IsReachable(pWnd)) return result;
  CWnd* target = CommandTarget(pWnd);
  if (target == nullptr || !IsReachable(target)) return result;
  CCmdUI state;
  state.m_nID = nID;
  target->UpdateCommandState(&state);
  result.bEnabled = state.m_bEnabled != FALSE;
  result.nCheck = state.m_nCheck;
  return result;
}

void CommandHighlighted(CWnd* pWnd, UINT nID) {
  if (!IsReachable(pWnd)) return;
  if (CFrameWnd* frame = FrameOf(pWnd)) frame->SetMessageText(nID);
}

CString CommandTooltip(UINT nID) {
  CString text;
  if (nID == 0 || !LoadResourceString(nID, text)) return CString();
  // Part 1 is what follows the first newline: "Open a file\nOpen" gives "Open".
  return ExtractSubString(text, 1);
}

void FilesDropped(CWnd* pWnd, const std::vector<CString>& paths) {
  if (!IsReachable(pWnd)) return;
  // The message carries the address of the caller's vector; a handler that needs the paths later
  // must copy them.
  if (CFrameWnd* frame = FrameOf(pWnd)) frame->SendMessage(WM_DROPFILES, 0, reinterpret_cast<LPARAM>(&paths));
}

void CloseRequested(CWnd* pWnd) {
  if (!IsReachable(pWnd)) return;
  pWnd->SendMessage(WM_CLOSE);
}

void ControlNotify(CWnd* pControl, int nCode) {
  if (!IsReachable(pControl)) return;
  CWnd* parent = pControl->GetParent();
  if (parent == nullptr) return;
  parent->SendMessage(WM_COMMAND, MAKEWPARAM(UINT(pControl->GetDlgCtrlID()), UINT(nCode)),
                      reinterpret_cast<LPARAM>(pControl));
}

void Paint(CWnd* pWnd, HDC hdc, const RECT& rect) {
  if (!IsReachable(pWnd)) return;
  pWnd->SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(&rect));
  g_bPainted = true;
}

void FocusGained(CWnd* pWnd) {
  if (!IsReachable(pWnd)) return;
  WindowAccess::SetFocus(pWnd);
}

void Resized(CWnd* pWnd, int cx, int cy) {
  if (!IsReachable(pWnd)) return;
  WindowAccess::Size(pWnd, cx, cy);
}

void Idle() {
  // The first idle moment after a paint: the first window is on the screen,
  // and what the start held back may run now.
  if (g_bPainted && !g_bReleasedPreparations) {
    g_bReleasedPreparations = true;
    global_memory::ReleasePreparedBlocks();
  }
  if (CWinApp* app = AfxGetApp()) app->OnIdle(0);
}

}  // namespace NativeEvents
