/*
 * Runs an editable drop-down list on one of two stores: the native control when there is one,
 * otherwise m_items, m_nCurSel and m_strText. Each list call picks the store anew, and entries
 * handed to the native are not copied into m_items, so the two must not be mixed.
 */
#include "framework/core/ComboBox.h"

#include "framework/core/Native.h"

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

CComboBox::CComboBox() = default;
CComboBox::~CComboBox() = default;

// The unchecked cast relies on CreateNative having made the native through CreateComboBox.
NativeComboBox* CComboBox::GetNativeComboBox() const { return static_cast<NativeComboBox*>(GetNative()); }

std::unique_ptr<NativeWindow> CComboBox::CreateNative(NativeBackend& backend, const NativeCreateParams& params) {
  NativeWindow* parent = params.pParentWnd ? params.pParentWnd->GetNative() : nullptr;
  return backend.CreateComboBox(this, parent, params);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  m_items.clear();
  m_nCurSel = CB_ERR;
  return CWnd::CreateEx(0, "COMBOBOX", nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

int CComboBox::AddString(LPCTSTR lpszString) {
  // Entries are refused until the window exists; Create would clear them anyway.
  if (lpszString == nullptr || !IsWindow()) return CB_ERR;
  if (NativeComboBox* native = GetNativeComboBox()) return native->AddString(lpszString);
  m_items.emplace_back(lpszString);
  return int(m_items.size()) - 1;
}

int CComboBox::SetCurSel(int nSelect) {
  if (!IsWindow()) return CB_ERR;
  if (NativeComboBox* native = GetNativeComboBox()) return native->SetCurSel(nSelect);
  // Clearing succeeds yet returns CB_ERR, so the result cannot tell it from a bad index.
  if (nSelect == -1) {
    m_nCurSel = CB_ERR;
    m_strText.Empty();
    return CB_ERR;
  }
  if (nSelect < 0 || nSelect >= int(m_items.size())) return CB_ERR;
  m_nCurSel = nSelect;
  m_strText = m_items[std::size_t(nSelect)];  // the edit field shows the entry
  return nSelect;
}

int CComboBox::GetCurSel() const {
  if (NativeComboBox* native = GetNativeComboBox()) return native->GetCurSel();
  return m_nCurSel;
}

int CComboBox::GetCount() const {
  if (NativeComboBox* native = GetNativeComboBox()) return native->GetCount();
  return int(m_items.size());
}

int CComboBox::GetLBText(int nIndex, CString& rString) const {
  // GetCount asks the same store that is read below; a bad index leaves rString untouched.
  if (nIndex < 0 || nIndex >= GetCount()) return CB_ERR;
  if (NativeComboBox* native = GetNativeComboBox()) {
    rString = native->GetItemText(nIndex);
  } else {
    rString = m_items[std::size_t(nIndex)];
  }
  return rString.GetLength();
}

void CComboBox::OnKillFocus() {
  // Without a desktop the loss of focus is told here, as the desktop's box would.
  if (CWnd* parent = GetParent()) {
    // The id goes in the low word and the code in the high: id 0x3E8 gives 0x000403E8.
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(UINT(GetDlgCtrlID()), UINT(CBN_KILLFOCUS)),
                        reinterpret_cast<LPARAM>(this));
  }
}
