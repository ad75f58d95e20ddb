// The desktop's standard dialogs: message boxes and the Open / Save As dialogs.
#pragma once

#include "framework/core/Native.h"

class QString;
class QWidget;

// A message box with the buttons and icon nType names (MB_OK: one OK button
// and no icon); returns the button pressed (IDOK...).
int RunMessageBox(QWidget* parent, const CString& text, const CString& caption, UINT nType);
// TRUE and the chosen path, FALSE when cancelled.
BOOL RunFileDialog(QWidget* parent, const NativeFileDialogRequest& request, CString& path);
// The dialog's name filter for one filter of a request: "Bitmap Files (*.bmp)".
QString NameFilterFor(const NativeFileFilter& filter);
