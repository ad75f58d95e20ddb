// Seams for tests that run without a desktop: message boxes, file dialogs,
// modal dialogs and the settings store answered by the test.
#pragma once

#include <functional>
#include <memory>

#include "framework/core/Native.h"
#include "framework/core/String.h"

class CDialog;
class SettingsStore;

namespace framework_testing {

// AfxMessageBox calls this instead of showing a box; returns its answer.
void SetMessageBoxHandler(std::function<int(const CString& text, UINT type)> handler);
// The Open / Save As dialog: TRUE and a path, or FALSE (cancelled).
void SetFileDialogHandler(std::function<BOOL(const NativeFileDialogRequest& request, CString& path)> handler);
// CDialog::DoModal without a desktop: called after OnInitDialog; its answer is
// the button pressed (IDOK, IDCANCEL...), handled as the dialog's command; a
// dialog still open after it is cancelled. Without a handler the dialog is
// cancelled.
void SetDialogHandler(std::function<int(CDialog& dialog)> handler);
// The store SetRegistryKey opens when no backend is installed (default: a fresh
// MemorySettingsStore each time).
void SetSettingsStore(std::shared_ptr<SettingsStore> store);
// Undoes all of the above.
void ResetSeams();

}  // namespace framework_testing
