// CWnd: a window as core keeps it — id, parent, children, style, text,
// rectangle, visibility — with its native counterpart when a backend is
// installed (framework/core/Native.h), and the messages core sends it.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/CmdTarget.h"
#include "framework/core/String.h"
#include "framework/win32/WinTypes.h"

class NativeWindow;
class NativeBackend;
struct NativeCreateParams;
class CWnd;
class CFrameWnd;
class CDC;

// ---- window styles -------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;  // the frame's caption carries the document's title

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr int CW_USEDEFAULT = int(0x80000000);

// The view's child window id in its frame.
#ifndef AFX_IDW_PANE_FIRST
#define AFX_IDW_PANE_FIRST 0xE900
#endif

constexpr WPARAM MAKEWPARAM(UINT low, UINT high) { return WPARAM((low & 0xFFFF) | ((high & 0xFFFF) << 16)); }
constexpr WORD LOWORD(WPARAM w) { return WORD(w & 0xFFFF); }
constexpr WORD HIWORD(WPARAM w) { return WORD((w >> 16) & 0xFFFF); }

// The creation parameters handed to PreCreateWindow and OnCreate.
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;  // CCreateContext* for frames and views
  CWnd* hwndParent = nullptr;
  UINT nID = 0;                    // child window id
  int cy = 0, cx = 0, y = 0, x = 0;
  DWORD style = 0;
  CString lpszName;
  CString lpszClass;
  DWORD dwExStyle = 0;
};
typedef CREATESTRUCT* LPCREATESTRUCT;

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  ~CWnd() override;  // destroys the window if it still exists
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // ---- creation and destruction -------------------------------------------------
  // PreCreateWindow, the native window (when a backend is installed), the
  // parent's child list, then WM_CREATE → OnCreate; FALSE (and no window) when
  // PreCreateWindow refuses, the native cannot be made or OnCreate gives -1.
  // Not virtual: a window class adjusts its creation through PreCreateWindow,
  // CreateNative and OnCreate, and a control's own Create (toolbar, status
  // bar, combo box) takes other arguments beside these, not in their place.
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd, UINT nID, void* lpParam = nullptr);
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd, UINT nID, void* lpParam = nullptr);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  // Children first, then WM_DESTROY, the native, the parent's list, and last
  // PostNcDestroy. Safe to call when the window does not exist.
  virtual BOOL DestroyWindow();
  // TRUE from a successful Create until DestroyWindow.
  BOOL IsWindow() const { return m_bCreated; }

  // ---- messages -------------------------------------------------------------------
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND: (id, code) through OnCmdMsg. TRUE when something took it.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

  // ---- family ---------------------------------------------------------------------
  CWnd* GetParent() const { return m_pParentWnd; }
  // The nearest frame above this window (not the window itself).
  CFrameWnd* GetParentFrame() const;
  // The direct child with that id, or NULL.
  CWnd* GetDlgItem(int nID) const;
  // A child at any depth with that id, or NULL.
  CWnd* GetDescendantWindow(int nID) const;
  const std::vector<CWnd*>& GetChildren() const { return m_children; }
  int GetDlgCtrlID() const { return int(m_nID); }
  void SetDlgCtrlID(int nID) { m_nID = UINT(nID); }

  // ---- state ----------------------------------------------------------------------
  void SetWindowText(LPCTSTR lpszString);
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  DWORD GetStyle() const { return m_dwStyle; }
  DWORD GetExStyle() const { return m_dwExStyle; }
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  // SW_SHOW, SW_HIDE...; TRUE when the window was visible before.
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  void GetClientRect(LPRECT lpRect) const;
  // In the parent's client coordinates.
  void GetWindowRect(LPRECT lpRect) const;
  void MoveWindow(const RECT& rect, BOOL bRepaint = TRUE);
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(const RECT* lpRect, BOOL bErase = TRUE);
  void UpdateWindow();
  CWnd* SetFocus();
  // The name a screen reader gives the window, for one that shows no text of
  // its own to go by (an edit field, a picture). Kept by the native only.
  void SetAccessibleName(LPCTSTR lpszName);
  // What a screen reader says about the window after its name (how it works).
  void SetAccessibleDescription(LPCTSTR lpszDescription);
  void DragAcceptFiles(BOOL bAccept = TRUE);
  // Without a backend: whether Invalidate ran since the last paint (tests).
  BOOL IsInvalidated() const { return m_bInvalid; }
  // TRUE from the start of DestroyWindow on.
  BOOL IsBeingDestroyed() const { return m_bDestroying; }

  // The native counterpart, or NULL (no backend, or not created).
  NativeWindow* GetNative() const { return m_pNative.get(); }

  // Objects the framework made from a runtime class delete themselves when
  // their window is destroyed (PostNcDestroy).
  BOOL m_bAutoDelete = FALSE;

 protected:
  virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
  virtual void OnDestroy() {}
  virtual void OnClose();
  virtual void OnPaint();
  virtual void OnSize(UINT nType, int cx, int cy) { (void)nType; (void)cx; (void)cy; }
  virtual void OnSetFocus() {}
  virtual void OnKillFocus() {}
  // Last step of DestroyWindow; deletes this when m_bAutoDelete.
  virtual void PostNcDestroy();
  // Makes this window's native; the base makes a plain child (or nothing for a
  // top-level CWnd). NULL fails the creation.
  virtual std::unique_ptr<NativeWindow> CreateNative(NativeBackend& backend, const NativeCreateParams& params);
  // Called once the native exists, before WM_CREATE.
  virtual void OnNativeCreated() {}

  UINT m_nID = 0;
  CWnd* m_pParentWnd = nullptr;
  std::vector<CWnd*> m_children;
  CString m_strText;
  DWORD m_dwStyle = 0;
  DWORD m_dwExStyle = 0;
  RECT m_rect{};  // in the parent's client coordinates
  BOOL m_bCreated = FALSE;
  BOOL m_bInvalid = FALSE;
  BOOL m_bDestroying = FALSE;
  std::unique_ptr<NativeWindow> m_pNative;

  friend struct WindowAccess;

 private:
  // The window's teardown without the virtual steps (used by the destructor).
  void ReleaseWindow();
  DECLARE_MESSAGE_MAP()
};

// TRUE while pWnd is a CWnd object that has not been destroyed (backend calls
// check this before they touch a window).
BOOL IsLiveWindow(const CWnd* pWnd);
