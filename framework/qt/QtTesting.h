// Seams for the GUI tests of the Qt layer. Nothing here changes anything
// unless a test calls it.
#pragma once

#include <functional>

class NativeWindow;
class QFileDialog;
class QString;
class QWidget;

namespace qt_testing {

// Answers the Open and Save As dialogs instead of the user: the responder gets
// the dialog as the framework set it up (title, filters, default suffix, mode)
// and gives TRUE and the chosen path, or FALSE for Cancel. An empty function
// shows the real dialog again.
using FileDialogResponder = std::function<bool(QFileDialog& dialog, QString& path)>;
void SetFileDialogResponder(FileDialogResponder responder);

// The widget behind a native window of this layer, or NULL.
QWidget* WidgetOf(const NativeWindow* pNative);

}  // namespace qt_testing
