// CDialog: a modal dialog run from a dialog template of the resource table.
#pragma once

#include "framework/core/StandardIds.h"
#include "framework/core/Window.h"

class NativeDialog;

// Exchange of values between a dialog's controls and its members; the
// program's dialogs exchange nothing.
class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;  // TRUE: controls → members
  CWnd* m_pDlgWnd;
};

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Runs the dialog until OK, Escape or its close box: IDOK or IDCANCEL (or the
  // value given to EndDialog); -1 when the template does not exist or the
  // dialog cannot be shown. With no parent it is modal to the main window.
  virtual int DoModal();
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();  // base: UpdateData(FALSE), TRUE
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  UINT GetTemplateID() const { return m_nIDTemplate; }

 protected:
  virtual void DoDataExchange(CDataExchange* pDX) { (void)pDX; }
  virtual void OnOK();      // base: UpdateData(TRUE), then EndDialog(IDOK)
  virtual void OnCancel();  // base: EndDialog(IDCANCEL)

  UINT m_nIDTemplate;
  CWnd* m_pDialogParent = nullptr;  // NULL: the main window
  int m_nModalResult = -1;
  BOOL m_bInModal = FALSE;
  NativeDialog* m_pNativeDialog = nullptr;

  // IDOK → OnOK, IDCANCEL → OnCancel (OK, Escape, the close box).
  DECLARE_MESSAGE_MAP()
};
