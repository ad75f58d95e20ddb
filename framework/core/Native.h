// The native backend: how the framework core asks the desktop for real windows.
//
// Core keeps every window's logic (ids, parents, message maps, routing, command
// states, the document/view lifecycle). A backend (framework/qt) turns the
// windows core creates into desktop windows and reports what the user does.
// Without a backend (unit tests) windows are plain objects that keep their text,
// style, rectangle and visibility in core.
//
// Ownership and lifetime:
// - Core creates one native object per window through the backend when the
//   window's Create runs and owns it (std::unique_ptr). Destroying it destroys
//   the desktop window. Core destroys the natives of a window's children before
//   the window's own native.
// - A new native starts hidden. Core shows it (Show) once the window is fully
//   made: a child with WS_VISIBLE right after its creation, the main frame when
//   the program shows it.
// - A native object may be destroyed from inside a call that it made into core
//   (a close request, a command that closes the window): the backend defers the
//   real widget deletion to its event loop and makes no call into core for that
//   window once its destructor has started.
// - Every call from the backend into core (the NativeEvents functions below)
//   names the window it comes from; core first checks that the window still
//   exists and does nothing otherwise.
// All calls run on the one GUI thread.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/OpenRequests.h"
#include "framework/core/ResourceTypes.h"
#include "framework/core/String.h"
#include "framework/win32/WinTypes.h"

class CWnd;
class CFrameWnd;
class CView;
class CToolBar;
class CStatusBar;
class CComboBox;
class CDialog;
class SettingsStore;

// What core tells the backend when it creates a window.
struct NativeCreateParams {
  DWORD dwStyle = 0;    // window style (WS_*, CBS_*, TBSTYLE_*); CBRS_* bits of bars are not here
  DWORD dwExStyle = 0;
  UINT nID = 0;         // child window id (control id, AFX_IDW_TOOLBAR, AFX_IDW_PANE_FIRST...)
  CString strText;      // title or initial text
  RECT rect{};          // in the parent's client coordinates; all 0 lets the backend choose
  CWnd* pParentWnd = nullptr;
};

// ---- every window ------------------------------------------------------------------
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual void SetText(const CString& text) = 0;
  virtual CString GetText() const = 0;
  virtual void Show(bool bShow) = 0;
  virtual bool IsVisible() const = 0;
  // pRect NULL: the whole client area. The repaint comes later through
  // NativeEvents::Paint (or at once with Update).
  virtual void Invalidate(const RECT* pRect) = 0;
  virtual void Update() = 0;
  // (0, 0, width, height) of the client area, in device pixels.
  virtual RECT GetClientRect() const = 0;
  // In the parent's client coordinates.
  virtual void Move(const RECT& rect) = 0;
  virtual void SetFocus() = 0;
  // What assistive technology (a screen reader) calls the window.
  virtual void SetAccessibleName(const CString& name) = 0;
  // What assistive technology says about the window beyond its name.
  virtual void SetAccessibleDescription(const CString& description) { (void)description; }
  // The window style changed (ModifyStyle); the toolbar looks at TBSTYLE_FLAT.
  virtual void SetStyle(DWORD dwStyle) { (void)dwStyle; }
};

// ---- combo box (editable drop-down list) -------------------------------------------
// GetText/SetText are the edit field's text. The native reports the loss of the
// keyboard focus with NativeEvents::ControlNotify(box, CBN_KILLFOCUS) once per real
// loss (not when its own list pops up).
class NativeComboBox : public NativeWindow {
 public:
  virtual int AddString(const CString& text) = 0;  // index of the new entry
  virtual int SetCurSel(int nIndex) = 0;           // -1 clears; returns the index or CB_ERR
  virtual int GetCurSel() const = 0;               // CB_ERR (-1) when none
  virtual int GetCount() const = 0;
  virtual CString GetItemText(int nIndex) const = 0;
};

// ---- toolbar -------------------------------------------------------------------------
struct NativeToolBarButton {
  UINT nID;          // command id; separators keep theirs (0 or the id given by SetButtonInfo)
  UINT nStyle;       // TBBS_BUTTON or TBBS_SEPARATOR
  int iImage;        // image index in the strip; for a separator its width in pixels
  CString strTip;    // tooltip: the command string's text after "\n" (empty: none)
  // What assistive technology calls the button: the tooltip, else the
  // framework's name of a standard command (Print has no string of its own);
  // empty for a separator.
  CString strName;
};

// A toolbar. Chosen buttons are reported with NativeEvents::CommandChosen(bar, id),
// the pointer over a button with NativeEvents::CommandHighlighted(bar, id or 0);
// the states of the buttons are asked with NativeEvents::QueryCommandState on idle.
// Child windows created on the bar (the zoom box) stay at the rectangle they were
// created with, in the bar's client coordinates, wherever the bar is docked.
class NativeToolBar : public NativeWindow {
 public:
  // All buttons at once, with the image strip: a whole .bmp file's bytes holding
  // images of imageSize side by side (image n at x = n * cx); colour index 7
  // (light grey) is the background. pBitmap may be NULL (no images).
  virtual void SetButtons(const std::vector<NativeToolBarButton>& buttons, const BYTE* pBitmap,
                          std::size_t nBitmapSize, SIZE imageSize) = 0;
  virtual void SetButton(int nIndex, const NativeToolBarButton& button) = 0;
  // The item's rectangle in the bar's client coordinates; FALSE when it has none.
  virtual BOOL GetItemRect(int nIndex, RECT& rect) const = 0;
  // CBRS_TOOLTIPS, CBRS_FLYBY, CBRS_SIZE_DYNAMIC, CBRS_ALIGN_* (where it is docked).
  virtual void SetBarStyle(DWORD dwBarStyle) = 0;
  // The sides (CBRS_ALIGN_*) it may be docked at; 0 makes it fixed.
  virtual void EnableDocking(DWORD dwDockStyle) = 0;
};

// ---- status bar ------------------------------------------------------------------------
struct NativeStatusPane {
  UINT nID;        // ID_SEPARATOR (0) for the message pane, ID_INDICATOR_CAPS...
  CString strText; // the indicator's text ("CAP"); the message pane's text comes by SetPaneText
};

// A status bar. The lock-key panes (ID_INDICATOR_CAPS, _NUM, _SCRL) are the
// backend's to show or blank as the keys are on or off.
class NativeStatusBar : public NativeWindow {
 public:
  virtual void SetPanes(const std::vector<NativeStatusPane>& panes) = 0;
  virtual void SetPaneText(int nIndex, const CString& text) = 0;
};

// ---- frame -------------------------------------------------------------------------------
// A top-level window. SetText sets the caption. The native reports: a command
// chosen (menu, accelerator), a command's state wanted (before a menu opens, for
// each item), a menu item highlighted (and 0 when none is), files dropped, a close
// request (the native does not close itself: core decides and destroys it).
// Control bars created as its children are placed at their dock sides; the view
// (child id AFX_IDW_PANE_FIRST) fills the client area.
class NativeFrame : public NativeWindow {
 public:
  // The menu from its flat resource form; ID_FILE_MRU_FILE1 marks the place of
  // the recent-file entries (see SetRecentFiles).
  virtual void SetMenu(const MenuItemResource* pItems, std::size_t nCount) = 0;
  virtual void SetAccelerators(const AcceleratorResource* pEntries, std::size_t nCount) = 0;
  // A whole .ico file's bytes; NULL for none.
  virtual void SetIcon(const BYTE* pIcon, std::size_t nSize) = 0;
  // The recent-file entries in menu order with their menu texts ("&1 /path/page.bmp");
  // entry i carries command ID_FILE_MRU_FILE1 + i. An empty list shows the
  // resource's own item ("Recent File", grayed).
  virtual void SetRecentFiles(const std::vector<CString>& menuTexts) = 0;
  // CBRS_ALIGN_* sides where bars may dock.
  virtual void EnableDocking(DWORD dwDockStyle) = 0;
  // Docks a bar at a side (CBRS_ALIGN_TOP...).
  virtual void DockControlBar(NativeToolBar* pBar, DWORD dwSide) = 0;
  // Bars were shown or hidden: place bars and view again.
  virtual void RecalcLayout() = 0;
  virtual void DragAcceptFiles(bool bAccept) = 0;
};

// ---- modal dialog -------------------------------------------------------------------------
// Built from a dialog template of the resource table. OK (IDOK), Escape and the
// close box (IDCANCEL) and any other push button are reported with
// NativeEvents::CommandChosen(dialog, id); core answers by EndModal.
class NativeDialog : public NativeWindow {
 public:
  // Runs until EndModal; returns its result.
  virtual int RunModal() = 0;
  virtual void EndModal(int nResult) = 0;
};

// ---- file dialogs ---------------------------------------------------------------------------
struct NativeFileFilter {
  CString strName;     // "Bitmap Files (*.bmp)"
  CString strPattern;  // "*.bmp" (several separated by ';'), "*.*" for all files
};

struct NativeFileDialogRequest {
  BOOL bOpen = TRUE;                  // TRUE: Open (an existing file); FALSE: Save As
  CString strTitle;                   // "Open", "Save As"
  CString strFileName;                // initial name (Save As), may be empty
  CString strDefaultExt;              // ".bmp": appended to a name typed without one
  std::vector<NativeFileFilter> filters;  // the first is selected
  // Where the dialog starts, best first (the current picture's folder, the last
  // folder used): the first that is an existing folder, else the desktop's
  // Pictures folder, else the home folder.
  std::vector<CString> preferredFolders;
};

// ---- the backend ------------------------------------------------------------------------------
class NativeBackend {
 public:
  virtual ~NativeBackend() = default;

  // Before InitInstance, with the process arguments; the backend may take its
  // own options out of argc/argv.
  virtual void Initialize(int& argc, char** argv) = 0;

  // One native per window; NULL when the desktop cannot create it (Create fails).
  // pParent is the parent's native (NULL for a top-level window).
  virtual std::unique_ptr<NativeFrame> CreateFrame(CFrameWnd* pOwner, const NativeCreateParams& params) = 0;
  virtual std::unique_ptr<NativeWindow> CreateView(CView* pOwner, NativeWindow* pParent,
                                                   const NativeCreateParams& params) = 0;
  virtual std::unique_ptr<NativeToolBar> CreateToolBar(CToolBar* pOwner, NativeWindow* pParent,
                                                       const NativeCreateParams& params) = 0;
  virtual std::unique_ptr<NativeStatusBar> CreateStatusBar(CStatusBar* pOwner, NativeWindow* pParent,
                                                           const NativeCreateParams& params) = 0;
  virtual std::unique_ptr<NativeComboBox> CreateComboBox(CComboBox* pOwner, NativeWindow* pParent,
                                                         const NativeCreateParams& params) = 0;
  // Any other child window (a plain CWnd): an empty area.
  virtual std::unique_ptr<NativeWindow> CreateChildWindow(CWnd* pOwner, NativeWindow* pParent,
                                                          const NativeCreateParams& params) = 0;
  // A modal dialog from its template, modal to pParent (the main window when the
  // dialog has none). The icon controls name icon groups of the resource table.
  virtual std::unique_ptr<NativeDialog> CreateDialog(CDialog* pOwner, NativeWindow* pParent,
                                                     const DialogResource& dialogTemplate) = 0;

  // Runs the event loop until Quit; returns Quit's code.
  virtual int RunMessageLoop() = 0;
  virtual void Quit(int nExitCode) = 0;

  // A message box with the given buttons (MB_OK: one OK button, no icon), modal
  // to pParent; returns the button pressed (IDOK...).
  virtual int MessageBox(NativeWindow* pParent, const CString& text, const CString& caption, UINT nType) = 0;
  // TRUE and the chosen path, or FALSE when the user cancelled.
  virtual BOOL RunFileDialog(NativeWindow* pParent, const NativeFileDialogRequest& request, CString& path) = 0;
  // The per-user settings store named by the registry key and the application
  // name. A missing or damaged store reads as empty.
  virtual std::shared_ptr<SettingsStore> OpenSettings(const CString& registryKey, const CString& appName) = 0;
  // The endpoint through which starts of the program for this user and display
  // hand their files to a running window (framework/core/OpenRequests.h); NULL
  // where the desktop has none.
  virtual std::unique_ptr<OpenRequestEndpoint> CreateOpenRequestEndpoint(const CString& appName) {
    (void)appName;
    return nullptr;
  }
};

// The installed backend, or NULL (no desktop: unit tests).
NativeBackend* GetNativeBackend();
// Installed by the desktop layer at start-up, before AfxWinMain; NULL removes it.
// Not owned by core.
void SetNativeBackend(NativeBackend* pBackend);

// ---- calls from the backend into core ---------------------------------------------------------
// Each checks first that the window still exists (it may be on its way out) and
// does nothing otherwise.
struct NativeCommandState {
  bool bEnabled = false;
  int nCheck = 0;  // 0 unchecked, 1 checked
};

namespace NativeEvents {
// A menu item, accelerator or toolbar button chosen (pWnd: the frame, the toolbar
// or a dialog). A command whose state is disabled is ignored.
void CommandChosen(CWnd* pWnd, UINT nID);
// The state a menu item or a toolbar button must show (pWnd: the frame or the toolbar).
NativeCommandState QueryCommandState(CWnd* pWnd, UINT nID);
// A menu item or toolbar button under the pointer (nID 0: none any more); core
// shows the prompt in the status bar's message pane, or "Ready".
void CommandHighlighted(CWnd* pWnd, UINT nID);
// The text shown as a command's tooltip (after "\n" of its string); empty: none.
CString CommandTooltip(UINT nID);
// Files dropped on the frame.
void FilesDropped(CWnd* pWnd, const std::vector<CString>& paths);
// The user asked to close the window (close box, Alt+F4).
void CloseRequested(CWnd* pWnd);
// A control's notification (CBN_KILLFOCUS...): core sends WM_COMMAND with
// MAKEWPARAM(id, code) to the control's parent.
void ControlNotify(CWnd* pControl, int nCode);
// Paint pRect of the window's client area through hdc (a device context over
// a pixel surface covering that rectangle, made and put on screen by the backend).
void Paint(CWnd* pWnd, HDC hdc, const RECT& rect);
// The window got the keyboard focus (the view: it becomes the active view).
void FocusGained(CWnd* pWnd);
// The client area's new size.
void Resized(CWnd* pWnd, int cx, int cy);
// The event loop is about to wait; core runs its idle work.
void Idle();
}  // namespace NativeEvents
