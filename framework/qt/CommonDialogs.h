// The desktop's standard dialogs: message boxes and the Open / Save As dialogs.
#pragma once

#include "framework/core/Native.h"

class QString;
class QWidget;

// A message box with the buttons and icon nType names (MB_OK: one OK button
// and no icon); returns the button pressed (IDOK...).
int RunMessageBox(QWidget* parent, const CString& text, const CString& caption, UINT nType);
// TRUE and the chosen path (its bytes, ChosenPathBytes.h), FALSE when
// cancelled or when the name chosen cannot be taken back to one file for
// certain (the user is told so).
BOOL RunFileDialog(QWidget* parent, const NativeFileDialogRequest& request, CString& path);
// The dialog's name filter for one filter of a request: "Bitmap Files (*.bmp)".
// The desktop's own dialog (GNOME's) matches a pattern's letters in their case
// only; for it each pattern comes in upper case as well: "(*.bmp *.BMP)". It
// shows the name without the patterns.
QString NameFilterFor(const NativeFileFilter& filter, bool bDesktopDialog = false);
// The folder an Open or Save As dialog starts in: the first of `preferred` that
// is an existing folder, else the user's Pictures folder (as the desktop names
// it) when it exists, else the home folder.
QString StartFolderFor(const std::vector<CString>& preferred);
