/*
 * Runs the application object in the calling process and acts on its windows through Qt. Every
 * lookup starts afresh from the main window: the framework object is found first, its type
 * checked, and its native widget taken from it, so a missing link anywhere ends in a null pointer
 * instead of a stale one. The user actions build on these lookups, send their events synchronously
 * and then let the event loop settle, so that callers can check the result right after the call.
 * The application object and the recorded message texts are shared by all runs in the process.
 */
#include "tests/support/viewer/RunningViewer.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include "document/VistrelDoc.h"
#include "framework/core/App.h"
#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"
#include "framework/core/File.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"
#include "framework/core/Testing.h"
#include "framework/core/View.h"
#include "framework/qt/QtTesting.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "resources/resource.h"
#include "shell/Vistrel.h"
#include "toolkit/PackedDib.h"

namespace running_viewer {

namespace {

// A fresh process has no document template yet; the application object of
// this process keeps the ones of earlier runs. The member belongs to CWinApp
// and is protected: a pointer to it, taken through a derived class, reaches it.
struct TemplateReset : CWinApp {
  static void DropTemplates(CWinApp& app) { (app.*(&TemplateReset::m_templates)).clear(); }
};

// Kept in a function-local static so that the message box handler reaches the list without
// capturing anything.
std::vector<std::string>& RecordedTexts() {
  static std::vector<std::string> texts;
  return texts;
}

}  // namespace

BOOL StartApp(const std::vector<std::string>& args) {
  TemplateReset::DropTemplates(theApp);
  std::vector<CString> arguments;
  for (const std::string& arg : args) arguments.emplace_back(arg);
  theApp.SetArguments(std::move(arguments));
  BOOL bStarted = FALSE;
  try {
    // If this throws, the assignment never happens and bStarted stays FALSE, so an exception takes
    // the same way out as a refused start.
    bStarted = theApp.InitInstance();
  } catch (CException* e) {
    theApp.ReportException(e);
    // The exception is caught by pointer and has to be released here, after its report has been
    // shown.
    e->Delete();
  }
  if (!bStarted) {
    // What the main routine does when start-up fails.
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
    theApp.ExitInstance();
    return FALSE;
  }
  if (QWidget* frame = FrameWidget()) {
    // Activation gives the window its focus; without a window manager it may
    // need a moment.
    frame->activateWindow();
    (void)QTest::qWaitForWindowActive(frame, 2000);
  }
  Settle();
  return TRUE;
}

// The exit command has to come before Run: it is what makes the loop end at once. Without a main
// window there is nothing to send it to, so Run is not entered either.
void StopApp() {
  CFrameWnd* frame = MainFrame();
  if (frame == nullptr) return;
  NativeEvents::CommandChosen(frame, ID_APP_EXIT);
  // The frame asked the loop to end when it went; Run sees that, returns at
  // once and finishes the run.
  theApp.Run();
}

int RunMainRoutine(const std::vector<std::string>& args) {
  TemplateReset::DropTemplates(theApp);
  std::vector<std::string> storage{"vistrel"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken only once storage is complete, since a growing vector would move its
  // strings and leave them dangling. One argument gives a count of 2 and three entries, the last
  // being the null that ends argv.
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return AfxWinMain(int(storage.size()), argv.data());
}

CFrameWnd* MainFrame() {
  CWnd* main = AfxGetMainWnd();
  return main && main->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(main) : nullptr;
}

CVistrelDoc* Document() {
  CFrameWnd* frame = MainFrame();
  CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
  return doc && doc->IsKindOf(RUNTIME_CLASS(CVistrelDoc)) ? static_cast<CVistrelDoc*>(doc) : nullptr;
}

CToolBar* ToolBar() {
  CFrameWnd* frame = MainFrame();
  CControlBar* bar = frame ? frame->GetControlBar(AFX_IDW_TOOLBAR) : nullptr;
  return bar && bar->IsKindOf(RUNTIME_CLASS(CToolBar)) ? static_cast<CToolBar*>(bar) : nullptr;
}

CComboBox* ZoomBox() {
  CToolBar* bar = ToolBar();
  CWnd* box = bar ? bar->GetDlgItem(IDC_ZOOM_BOX) : nullptr;
  return box && box->IsKindOf(RUNTIME_CLASS(CComboBox)) ? static_cast<CComboBox*>(box) : nullptr;
}

CStatusBar* StatusBar() {
  CFrameWnd* frame = MainFrame();
  CControlBar* bar = frame ? frame->GetControlBar(AFX_IDW_STATUS_BAR) : nullptr;
  return bar && bar->IsKindOf(RUNTIME_CLASS(CStatusBar)) ? static_cast<CStatusBar*>(bar) : nullptr;
}

long ShownWidth() {
  CVistrelDoc* doc = Document();
  ScopedGlobalLock lock(doc ? doc->GetDisplayDib() : NULL);
  // The width is read while the lock object is still in scope; -1 is the answer whenever the lock
  // tests false.
  return lock ? long(PackedDibWidth(lock.As<char>())) : -1;
}

QWidget* WidgetOf(const CWnd* pWnd) { return pWnd ? qt_testing::WidgetOf(pWnd->GetNative()) : nullptr; }

// qobject_cast passes a null pointer through and turns a widget of another class into null, so
// callers need only one check.
QMainWindow* FrameWidget() { return qobject_cast<QMainWindow*>(WidgetOf(MainFrame())); }

QWidget* ViewWidget() {
  CFrameWnd* frame = MainFrame();
  return frame ? WidgetOf(frame->GetActiveView()) : nullptr;
}

QToolBar* ToolBarWidget() { return qobject_cast<QToolBar*>(WidgetOf(ToolBar())); }

QComboBox* ZoomBoxWidget() { return qobject_cast<QComboBox*>(WidgetOf(ZoomBox())); }

namespace {

// Searches depth first and returns the first match. An action that opens a submenu is never a
// match itself, only its contents are. pMenu is written on success alone and receives the menu
// directly holding the action, which is null for an action of the top level.
QAction* FindIn(const QList<QAction*>& actions, UINT nID, QMenu** pMenu, QMenu* menu) {
  for (QAction* action : actions) {
    if (QMenu* sub = action->menu()) {
      // The submenu is passed down as the holder, so a command nested two levels deep reports the
      // inner menu.
      if (QAction* found = FindIn(sub->actions(), nID, pMenu, sub)) return found;
    } else if (!action->isSeparator() && action->data().isValid() && action->data().toUInt() == nID) {
      if (pMenu) *pMenu = menu;
      return action;
    }
  }
  return nullptr;
}

}  // namespace

QAction* MenuAction(UINT nID) {
  QMainWindow* frame = FrameWidget();
  return frame ? FindIn(frame->menuBar()->actions(), nID, nullptr, nullptr) : nullptr;
}

QAction* ToolBarAction(UINT nID) {
  QToolBar* bar = ToolBarWidget();
  return bar ? FindIn(bar->actions(), nID, nullptr, nullptr) : nullptr;
}

QMenu* OpenMenuOf(UINT nID) {
  QMainWindow* frame = FrameWidget();
  QMenu* menu = nullptr;
  // The last test covers an action sitting directly on the menu bar: it is found, but no pop-up
  // holds it.
  if (!frame || !FindIn(frame->menuBar()->actions(), nID, &menu, nullptr) || !menu) return nullptr;
  // What opening the menu does first: each item asks for its command's state.
  emit menu->aboutToShow();
  return menu;
}

QImage GrabView() {
  QWidget* view = ViewWidget();
  if (!view) return QImage();
  // A fixed format lets callers compare pixels without regard to the one the platform grabs in.
  return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb ViewBackground() {
  QWidget* view = ViewWidget();
  // Without a view the answer is black, which a caller cannot tell from a view that really is
  // black.
  return view ? view->palette().color(view->backgroundRole()).rgb() : qRgb(0, 0, 0);
}

void Settle() {
  // Long enough for the focus events, the repaints and one idle pass.
  QTest::qWait(30);
}

// True says only that the item was found and triggered. The menu is not opened first, so item
// states are not refreshed here as they are in OpenMenuOf.
bool TriggerMenuCommand(UINT nID) {
  QAction* action = MenuAction(nID);
  if (!action) return false;
  action->trigger();
  Settle();
  return true;
}

bool DropUrls(const QList<QUrl>& urls) {
  QMainWindow* frame = FrameWidget();
  if (!frame) return false;
  // Both events refer to this object by pointer, so it has to outlive the two sendEvent calls.
  QMimeData mime;
  mime.setUrls(urls);
  const QPoint where(frame->width() / 2, frame->height() / 2);
  QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &enter);
  // A refused drag gets no drop, just as in a real one; the true returned below therefore means
  // that the entry was accepted.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(where), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &drop);
  Settle();
  return true;
}

void ClickIntoView() {
  QWidget* view = ViewWidget();
  if (!view) return;
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() - 5, view->height() - 5));
  Settle();
}

void ClickIntoZoomBox() {
  QComboBox* box = ZoomBoxWidget();
  if (!box || !box->lineEdit()) return;
  QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
  Settle();
}

void ApplyZoomText(const char* text) {
  QComboBox* box = ZoomBoxWidget();
  QWidget* view = ViewWidget();
  if (!box || !view) return;
  // The box takes the focus first, so that the later click into the view has a focus to take away.
  QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
  box->setEditText(QString::fromUtf8(text));
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() - 3, view->height() - 3));
  Settle();
}

// Texts recorded earlier stay in the list; only RecordMessageBoxes empties it.
void AnswerMessageBoxes() {
  framework_testing::SetMessageBoxHandler([](const CString&, UINT) { return IDOK; });
}

void RecordMessageBoxes() {
  RecordedTexts().clear();
  framework_testing::SetMessageBoxHandler([](const CString& text, UINT) {
    RecordedTexts().push_back(text.str());
    return IDOK;
  });
}

// Returns the live list, not a copy: later boxes add to it and the next RecordMessageBoxes clears
// it under the caller's reference.
const std::vector<std::string>& MessageBoxTexts() { return RecordedTexts(); }

std::string SettingsFilePath() {
  // Read at each call, so the path follows the folder PrivateDesktop has set; call it while that
  // desktop exists.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return std::string(config ? config : "") + "/vistrel/vistrel.conf";
}

}  // namespace running_viewer
