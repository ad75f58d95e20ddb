// Drives the viewer inside the calling process, for the GUI tests and the GUI
// benchmarks alike: a private desktop (settings and runtime folders of its
// own, offscreen unless QT_QPA_PLATFORM says otherwise), the one application
// object started and stopped as a run of the program would, the Qt widgets
// behind its windows found through the framework's own objects, and what a
// user does to them.
//
//   int main(int argc, char** argv) {
//     running_viewer::PrivateDesktop desktop("vistrel-gui");
//     if (!desktop.Ready()) return 2;
//     InstallQtBackend()->Initialize(argc, argv);
//     ... StartApp({path}), drive, StopApp() ...
//     ShutDownQtBackend();
//   }                                   // the folders are removed
#pragma once

#include <string>
#include <vector>

#include <QImage>
#include <QList>

#include "framework/win32/WinTypes.h"
#include "tests/support/viewer/PrivateDesktop.h"

class CComboBox;
class CWnd;
class CFrameWnd;
class CStatusBar;
class CToolBar;
class CVistrelDoc;
class QAction;
class QComboBox;
class QMainWindow;
class QMenu;
class QToolBar;
class QUrl;
class QWidget;

namespace running_viewer {

// ---- a run of the program ------------------------------------------------------------
// The arguments after the program's name, then InitInstance as the framework's
// main routine calls it. The templates of an earlier run are dropped first, so
// each run starts as a fresh process would. FALSE: start-up failed and the run
// has already been ended the way the main routine ends it.
BOOL StartApp(const std::vector<std::string>& args = {});
// File Exit, then the rest of the main routine: the message loop ends at once
// (the main window is gone) and ExitInstance writes the settings. Nothing
// happens when no main window is left.
void StopApp();
// The framework's main routine on these arguments, as main() runs it: start,
// message loop, end. Returns the exit code. The loop runs until something the
// caller scheduled closes the main window.
int RunMainRoutine(const std::vector<std::string>& args);

// ---- the framework's objects ----------------------------------------------------------
CFrameWnd* MainFrame();  // NULL when none
CVistrelDoc* Document();
CToolBar* ToolBar();
CComboBox* ZoomBox();
CStatusBar* StatusBar();
// The width of the picture the view shows now; -1 for none.
long ShownWidth();

// ---- their widgets ----------------------------------------------------------------------
QWidget* WidgetOf(const CWnd* pWnd);
QMainWindow* FrameWidget();
QWidget* ViewWidget();
QToolBar* ToolBarWidget();
QComboBox* ZoomBoxWidget();
// The menu-bar action or toolbar action carrying a command id; NULL when none.
QAction* MenuAction(UINT nID);
QAction* ToolBarAction(UINT nID);
// The pop-up of the menu bar that holds the command, with its items' states
// brought up to date as when the user opens it.
QMenu* OpenMenuOf(UINT nID);

// ---- what the user sees and does -----------------------------------------------------------
// The view's pixels as painted now, in device pixels.
QImage GrabView();
// The colour the view erases to.
QRgb ViewBackground();
// Runs the event loop for a short while: focus changes, repaints and the idle
// update of the toolbar's buttons.
void Settle();
// Chooses the menu command as a click on its item does, then settles; false
// when the menu has no such item.
bool TriggerMenuCommand(UINT nID);
// Drags the URLs over the main window and lets them go there, as a file
// manager does; false when the window refused the drag.
bool DropUrls(const QList<QUrl>& urls);
// A mouse click into the view, as the user makes it.
void ClickIntoView();
// Gives the zoom box the focus by clicking into its edit field.
void ClickIntoZoomBox();
// A click into the zoom box, the text put in its edit field, then a click into
// the view, whose focus makes the box apply it.
void ApplyZoomText(const char* text);

// ---- message boxes (answered OK at once) -------------------------------------------------
void AnswerMessageBoxes();
// The same, and their texts kept from now on.
void RecordMessageBoxes();
const std::vector<std::string>& MessageBoxTexts();

// ---- the settings file of this desktop -------------------------------------------------------
std::string SettingsFilePath();

}  // namespace running_viewer
