// CComboBox: an editable drop-down list. Its window text is the edit field's
// text: the entry last selected or what the user typed.
#pragma once

#include <vector>

#include "framework/core/Window.h"

class NativeComboBox;

constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr int CB_OKAY = 0;
constexpr int CB_ERR = -1;

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  CComboBox();
  ~CComboBox() override;

  // rect in the parent's client coordinates (its height includes the dropped-down list).
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Appends; the new entry's index, or CB_ERR when lpszString is NULL.
  int AddString(LPCTSTR lpszString);
  // Selects the entry and shows it in the edit field; -1 clears the selection
  // and the field. CB_ERR for an index out of range (nothing changes).
  int SetCurSel(int nSelect);
  int GetCurSel() const;
  int GetCount() const;
  // CB_ERR for a bad index.
  int GetLBText(int nIndex, CString& rString) const;

  NativeComboBox* GetNativeComboBox() const;

 protected:
  std::unique_ptr<NativeWindow> CreateNative(NativeBackend& backend, const NativeCreateParams& params) override;
  void OnKillFocus() override;

  // Without a native the list lives here.
  std::vector<CString> m_items;
  int m_nCurSel = CB_ERR;
};
