/*
 * Runs a modal dialog from a template, on a native dialog when a backend exists and otherwise
 * through the framework_testing handler. DoModal sets m_bInModal and EndDialog clears it after
 * storing the result, so the flag tells DoModal after each step whether the dialog has already
 * been ended. IDOK and IDCANCEL arrive as commands, and the base handlers finish in EndDialog.
 */
#include "framework/core/Dialog.h"

#include "framework/core/App.h"
#include "framework/core/Native.h"
#include "framework/core/Resources.h"
#include "framework/core/TestingSeams.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pDialogParent(pParentWnd) {}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
  if (m_bInModal) return -1;  // already running
  const DialogResource* dialogTemplate = FindDialogResource(m_nIDTemplate);
  if (dialogTemplate == nullptr) {
    TRACE("DoModal: no dialog template %u\n", m_nIDTemplate);
    return -1;
  }
  // Without a parent of its own the dialog is modal to the main window.
  CWnd* parent = m_pDialogParent != nullptr ? m_pDialogParent : AfxGetMainWnd();
  if (parent != nullptr && !IsLiveWindow(parent)) parent = nullptr;

  m_nModalResult = -1;
  NativeBackend* backend = GetNativeBackend();
  if (backend != nullptr) {
    std::unique_ptr<NativeDialog> native =
        backend->CreateDialog(this, parent ? parent->GetNative() : nullptr, *dialogTemplate);
    if (!native) {
      TRACE("DoModal: the desktop could not make dialog %u\n", m_nIDTemplate);
      return -1;
    }
    m_pNativeDialog = native.get();
    m_pNative = std::move(native);
  }
  m_bCreated = TRUE;
  m_bInModal = TRUE;

  OnInitDialog();
  // OnInitDialog may already have called EndDialog; the dialog is then never run and that result
  // is returned.
  if (m_bInModal) {
    if (m_pNativeDialog != nullptr) {
      int result = m_pNativeDialog->RunModal();
      if (m_bInModal) m_nModalResult = result;  // ended by the desktop itself
    } else if (const auto& handler = framework_testing::DialogHandler()) {
      int button = handler(*this);
      // The handler's return value is routed as a command, so IDOK reaches OnOK. If that does not
      // end the dialog, it is cancelled below.
      if (m_bInModal) OnCmdMsg(UINT(button), CN_COMMAND, nullptr);
      if (m_bInModal) OnCancel();
    } else {
      OnCancel();
    }
  }

  m_bInModal = FALSE;
  // This pointer only borrows the object m_pNative owns, so it is cleared before the owner
  // releases it.
  m_pNativeDialog = nullptr;
  m_pNative.reset();
  m_bCreated = FALSE;
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  // The first call wins: once the flag is cleared, a later call cannot overwrite the result.
  if (!m_bInModal) return;
  m_nModalResult = nResult;
  m_bInModal = FALSE;
  if (m_pNativeDialog != nullptr) m_pNativeDialog->EndModal(nResult);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
