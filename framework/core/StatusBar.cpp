/*
 * Keeps the status bar's panes as a list of numbers and texts and passes changes on to the native
 * bar when there is one. SetIndicators replaces the whole list, after which single panes are
 * reached by index. Reads are answered from the list, so panes can be set and read without a
 * native bar.
 */
#include "framework/core/ControlBar.h"

#include "framework/core/Native.h"
#include "framework/core/Resources.h"

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

NativeStatusBar* CStatusBar::GetNativeStatusBar() const { return static_cast<NativeStatusBar*>(GetNative()); }

std::unique_ptr<NativeWindow> CStatusBar::CreateNative(NativeBackend& backend, const NativeCreateParams& params) {
  NativeWindow* parent = params.pParentWnd ? params.pParentWnd->GetNative() : nullptr;
  return backend.CreateStatusBar(this, parent, params);
}

void CStatusBar::OnNativeCreated() {}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateBar(pParentWnd, dwStyle, nID); }

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  // A count of 0 is valid even with a null array and empties the bar; a refused call leaves the
  // old panes in place.
  if (nIDCount < 0 || (nIDCount > 0 && lpIDArray == nullptr)) return FALSE;
  std::vector<Pane> panes;
  BOOL ok = TRUE;
  for (int i = 0; i < nIDCount; ++i) {
    Pane pane{lpIDArray[i], CString()};
    // Pane number 0 has no string to load and starts empty. A number whose string is missing turns
    // the result to FALSE but is still added with empty text, so pane indexes keep matching
    // lpIDArray.
    if (pane.nID != 0 && !LoadResourceString(pane.nID, pane.strText)) {
      TRACE("SetIndicators: no string for indicator %u\n", pane.nID);
      ok = FALSE;
    }
    panes.push_back(pane);
  }
  m_panes = std::move(panes);
  if (NativeStatusBar* native = GetNativeStatusBar()) {
    std::vector<NativeStatusPane> nativePanes;
    for (const Pane& p : m_panes) nativePanes.push_back(NativeStatusPane{p.nID, p.strText});
    native->SetPanes(nativePanes);
  }
  return ok;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  // 0 is also the number of a message pane, so this result alone does not prove the index was out
  // of range.
  if (nIndex < 0 || nIndex >= GetCount()) return 0;
  return m_panes[std::size_t(nIndex)].nID;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
  // With repeated numbers the first pane is found.
  for (int i = 0; i < GetCount(); ++i) {
    if (m_panes[std::size_t(i)].nID == nIDFind) return i;
  }
  return -1;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  m_panes[std::size_t(nIndex)].strText = lpszNewText;
  if (NativeStatusBar* native = GetNativeStatusBar()) native->SetPaneText(nIndex, m_panes[std::size_t(nIndex)].strText);
  return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetCount()) return CString();
  return m_panes[std::size_t(nIndex)].strText;
}
