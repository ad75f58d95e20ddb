#include "shell/MainFrm.h"

#include "framework/core/Diagnostics.h"
#include "resources/resource.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

// Status-bar panes: the message line, then the lock-key indicators.
const UINT indicators[] = {
    ID_SEPARATOR,
    ID_INDICATOR_CAPS,
    ID_INDICATOR_NUM,
    ID_INDICATOR_SCRL,
};

// The zoom box's list, index 0 first; index 0 is selected at start.
const char* const zoomTexts[] = {"100%", "90%", "85%", "75%", "65%", "50%", "35%", "25%"};

// WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS.
constexpr DWORD kZoomBoxStyle = WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS;
static_assert(kZoomBoxStyle == 0x50000242);

// The placeholder becomes a separator this wide; the box covers it.
constexpr int kZoomBoxWidth = 80;
// The rectangle's bottom goes down by the height of the dropped-down list.
constexpr int kZoomBoxTopOffset = 2;
constexpr int kZoomBoxListHeight = 200;

}  // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The base also makes the view in the client area.
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;

  if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINFRAME)) {
    TRACE("%s", "Failed to create toolbar\n");
    return -1;
  }
  m_wndToolBar.ModifyStyle(0, TBSTYLE_FLAT);

  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(indicators, int(sizeof(indicators) / sizeof(indicators[0])))) {
    TRACE("%s", "Failed to create status bar\n");
    return -1;
  }

  // Tooltips and status-bar prompts for the buttons; a floating bar can be reshaped.
  m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);

  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar);

  // The zoom box takes the slot of the placeholder item. A layout without one
  // leaves the frame without a zoom box rather than failing the start.
  const int nCount = m_wndToolBar.GetCount();
  int nIndex = 0;
  while (nIndex < nCount && m_wndToolBar.GetItemID(nIndex) != ID_ZOOM_PLACEHOLDER) ++nIndex;
  if (nIndex == nCount) {
    TRACE("%s", "Failed to create combo-box\n");
    return 0;
  }

  // For a separator the image number is its width.
  m_wndToolBar.SetButtonInfo(nIndex, ID_ZOOM_PLACEHOLDER, TBBS_SEPARATOR, kZoomBoxWidth);

  RECT rect;
  m_wndToolBar.GetItemRect(nIndex, &rect);
  rect.top += kZoomBoxTopOffset;
  rect.bottom += kZoomBoxListHeight;

  if (!m_wndToolBar.m_wndZoomBox.Create(kZoomBoxStyle, rect, &m_wndToolBar, IDC_ZOOM_BOX)) {
    TRACE("%s", "Failed to create combo-box\n");
    return 0;
  }
  m_wndToolBar.m_wndZoomBox.ShowWindow(SW_SHOW);
  // The box has no label beside it: without a name a screen reader would
  // announce only its text. Nothing happens while the user picks or types,
  // which the description says.
  m_wndToolBar.m_wndZoomBox.SetAccessibleName("Zoom");
  m_wndToolBar.m_wndZoomBox.SetAccessibleDescription(
      "Percentage to reduce the picture to; applied when the focus leaves the box");

  for (const char* text : zoomTexts) m_wndToolBar.m_wndZoomBox.AddString(text);
  m_wndToolBar.m_wndZoomBox.SetCurSel(0);
  return 0;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs); }

#ifdef _DEBUG
void CMainFrame::AssertValid() const { CFrameWnd::AssertValid(); }

void CMainFrame::Dump(CDumpContext& dc) const { CFrameWnd::Dump(dc); }
#endif
