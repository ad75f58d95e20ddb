// Control bars: the toolbar and the status bar of a frame. A bar keeps its bar
// style (CBRS_*) apart from its window style; a command that a bar's control
// sends and the bar does not handle goes on to the frame, which routes it.
#pragma once

#include <vector>

#include "framework/core/StandardIds.h"
#include "framework/core/Window.h"

class NativeToolBar;
class NativeStatusBar;

// ---- bar styles (CBRS_*) ------------------------------------------------------------------
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
// The bits of a Create style that are bar style, not window style.
constexpr DWORD CBRS_ALL = 0x0040FFFF;

// Toolbar window styles and button styles.
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
constexpr UINT TBBS_BUTTON = 0x0000;
constexpr UINT TBBS_SEPARATOR = 0x0001;

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  CControlBar();
  ~CControlBar() override;

  DWORD GetBarStyle() const { return m_dwBarStyle; }
  virtual void SetBarStyle(DWORD dwStyle);
  // The sides (CBRS_ALIGN_*) where the bar may dock.
  void EnableDocking(DWORD dwDockStyle);
  DWORD GetDockingStyle() const { return m_dwDockStyle; }
  // Its own map first; what it leaves goes to the frame that owns it.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The owner the bar's commands go to: the parent frame.
  CFrameWnd* GetDockingFrame() const;

 protected:
  // Splits dwStyle into the bar style (CBRS_ALL bits) and the window style.
  BOOL CreateBar(CWnd* pParentWnd, DWORD dwStyle, UINT nID);

  DWORD m_dwBarStyle = 0;
  DWORD m_dwDockStyle = 0;
};

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  CToolBar();
  ~CToolBar() override;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
              UINT nID = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, const RECT& rcBorders = RECT{0, 0, 0, 0},
                UINT nID = AFX_IDW_TOOLBAR);
  // Buttons from the stored toolbar form nIDResource (version 1, image width,
  // image height, count, command ids with 0 for a separator) and images from
  // bitmap nIDResource. FALSE when the toolbar resource is missing or malformed.
  BOOL LoadToolBar(UINT nIDResource);
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);

  int GetCount() const { return int(m_buttons.size()); }
  // 0 for a bad index.
  UINT GetItemID(int nIndex) const;
  // The index of the first item with that command id, or -1.
  int CommandToIndex(UINT nIDFind) const;
  void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
  // For a separator iImage is its width in pixels.
  void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
  // The item's rectangle in the toolbar's client coordinates; an empty
  // rectangle for a bad index.
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  void SetBarStyle(DWORD dwStyle) override;
  SIZE GetImageSize() const { return m_sizeImage; }

  NativeToolBar* GetNativeToolBar() const;

 protected:
  std::unique_ptr<NativeWindow> CreateNative(NativeBackend& backend, const NativeCreateParams& params) override;
  void OnNativeCreated() override;
  void SendButtonsToNative();

  struct Button {
    UINT nID;
    UINT nStyle;
    int iImage;
  };
  std::vector<Button> m_buttons;
  SIZE m_sizeImage{16, 15};
  UINT m_nIDBitmap = 0;
};

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  CStatusBar();
  ~CStatusBar() override;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
              UINT nID = AFX_IDW_STATUS_BAR);
  // One pane per id; ID_SEPARATOR (0) is the message pane, any other id names
  // the string shown in its pane. FALSE when lpIDArray is NULL with nIDCount > 0
  // or an indicator has no string.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  int GetCount() const { return int(m_panes.size()); }
  UINT GetItemID(int nIndex) const;
  int CommandToIndex(UINT nIDFind) const;
  BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
  CString GetPaneText(int nIndex) const;

  NativeStatusBar* GetNativeStatusBar() const;

 protected:
  std::unique_ptr<NativeWindow> CreateNative(NativeBackend& backend, const NativeCreateParams& params) override;
  void OnNativeCreated() override;

  struct Pane {
    UINT nID;
    CString strText;
  };
  std::vector<Pane> m_panes;
};
