#include "framework/core/ControlBar.h"

#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

CControlBar::CControlBar() = default;
CControlBar::~CControlBar() = default;

BOOL CControlBar::CreateBar(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  // The CBRS_* bits share the low word with window styles (TBSTYLE_FLAT is
  // 0x0800 like CBRS_BORDER_BOTTOM): they are kept apart as the bar style.
  m_dwBarStyle = dwStyle & CBRS_ALL;
  DWORD windowStyle = (dwStyle & ~CBRS_ALL) | WS_CHILD;
  return CWnd::CreateEx(0, nullptr, nullptr, windowStyle, RECT{0, 0, 0, 0}, pParentWnd, nID);
}

void CControlBar::SetBarStyle(DWORD dwStyle) { m_dwBarStyle = dwStyle; }

void CControlBar::EnableDocking(DWORD dwDockStyle) {
  m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
  if (auto* native = dynamic_cast<NativeToolBar*>(GetNative())) native->EnableDocking(m_dwDockStyle);
}

CFrameWnd* CControlBar::GetDockingFrame() const { return GetParentFrame(); }

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  // A control on the bar (the zoom box) speaks to the frame, which routes it.
  CFrameWnd* frame = GetDockingFrame();
  return frame != nullptr && frame->OnCommand(wParam, lParam);
}
