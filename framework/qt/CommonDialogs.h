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
// The bytes of the path a file dialog hands back as text. The desktop's dialog
// (GNOME's) lists a name whose bytes are no UTF-8, and Qt hands it back with
// U+FFFD for each such byte; each such name is taken back to the one entry of
// its folder that reads so. Folders always, the last name only with bExisting (Open): a name
// typed for Save As stays as typed, so that no file is written over that the
// dialog has not asked about. A path that exists as it is encoded, or a name
// that no single entry reads as, keeps the encoded bytes.
CString ChosenPathBytes(const QString& chosen, BOOL bExisting);
// The dialog's name filter for one filter of a request: "Bitmap Files (*.bmp)".
// The desktop's own dialog (GNOME's) matches a pattern's letters in their case
// only; for it each pattern comes in upper case as well: "(*.bmp *.BMP)". It
// shows the name without the patterns.
QString NameFilterFor(const NativeFileFilter& filter, bool bDesktopDialog = false);
// The folder an Open or Save As dialog starts in: the first of `preferred` that
// is an existing folder, else the user's Pictures folder (as the desktop names
// it) when it exists, else the home folder.
QString StartFolderFor(const std::vector<CString>& preferred);
