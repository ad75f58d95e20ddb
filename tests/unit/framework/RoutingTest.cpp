// Command routing: active view → its document → the frame → the application,
// the first matching entry taking the command; control notifications from a
// bar reaching the document; command states for menus and buttons.
#include "FrameworkFixture.h"

#include "framework/core/Native.h"

namespace framework_test {
namespace {

class RoutingTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    app->OnFileNew();
    ASSERT_NE(MainFrame(), nullptr);
    ASSERT_NE(Doc(), nullptr);
    ASSERT_NE(View(), nullptr);
    Log().clear();
  }
};

struct RouteCase {
  const char* name;
  UINT nID;
  const char* expected;  // the log after the command
};

TEST_F(RoutingTest, FirstTargetAlongTheChainTakesTheCommand) {
  const RouteCase cases[] = {
      {"mapped by all four", kAllMap, "view "},
      {"document, frame, application", kDocFrameAppMap, "doc "},
      {"frame and application", kFrameAppMap, "frame "},
      {"application only", kAppMap, "app "},
      {"nobody", kNobodyMaps, ""},
      {"two entries in one map", kTwiceInView, "view-first "},
  };
  for (const RouteCase& c : cases) {
    Log().clear();
    Choose(c.nID);
    EXPECT_EQ(Log(), c.expected) << c.name;
  }
}

TEST_F(RoutingTest, WithoutActiveViewTheDocumentIsNotReached) {
  MainFrame()->SetActiveView(nullptr);
  Choose(kAllMap);
  Choose(kDocFrameAppMap);
  EXPECT_EQ(Log(), "frame frame ");
}

TEST_F(RoutingTest, CommandStatesFollowTheChain) {
  struct StateCase {
    UINT nID;
    bool enabled;
    int check;
  };
  const StateCase cases[] = {
      {kAllMap, true, 0},          {kAppMap, true, 0},
      {kNobodyMaps, false, 0},     {kDisabledByDoc, false, 0},
      {kCheckedByFrame, true, 1},  {ID_EDIT_CUT, false, 0},
      {ID_FILE_PRINT, false, 0},   {ID_FILE_NEW, true, 0},
      {ID_NEXT_PANE, true, 0},     {ID_PREV_PANE, true, 0},
  };
  for (const StateCase& c : cases) {
    NativeCommandState state = NativeEvents::QueryCommandState(MainFrame(), c.nID);
    EXPECT_EQ(state.bEnabled, c.enabled) << c.nID;
    EXPECT_EQ(state.nCheck, c.check) << c.nID;
  }
  // A toolbar asks for its buttons through itself: the same answers.
  CControlBar* bar = MainFrame()->GetControlBar(AFX_IDW_TOOLBAR);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(NativeEvents::QueryCommandState(bar, ID_EDIT_PASTE).bEnabled);
  EXPECT_TRUE(NativeEvents::QueryCommandState(bar, ID_FILE_NEW).bEnabled);
}

TEST_F(RoutingTest, DisabledCommandIsNotCarriedOut) {
  // An accelerator names a command whose state is disabled: nothing runs.
  Choose(kDisabledByDoc);
  EXPECT_EQ(Log(), "");
  // Sent directly, the map still answers it.
  MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(kDisabledByDoc, 0));
  EXPECT_EQ(Log(), "doc-disabled ");
}

TEST_F(RoutingTest, ToolbarButtonCommandGoesThroughTheFrame) {
  CControlBar* bar = MainFrame()->GetControlBar(AFX_IDW_TOOLBAR);
  NativeEvents::CommandChosen(bar, kDocFrameAppMap);
  EXPECT_EQ(Log(), "doc ");
}

TEST_F(RoutingTest, ZoomBoxLossOfFocusReachesTheDocument) {
  auto* frame = static_cast<TestFrame*>(MainFrame());
  frame->m_wndZoomBox.SetCurSel(1);
  EXPECT_EQ(frame->m_wndZoomBox.GetWindowTextLength(), 3);

  // As the desktop reports it...
  NativeEvents::ControlNotify(&frame->m_wndZoomBox, CBN_KILLFOCUS);
  EXPECT_EQ(Log(), "doc-zoom ");
  EXPECT_EQ(Doc()->m_strZoomText, "50%");

  // ...and as the focus moving from the box into the view makes it.
  frame->m_wndZoomBox.SetWindowText("35%");
  frame->m_wndZoomBox.SetFocus();
  View()->SetFocus();
  EXPECT_EQ(Doc()->m_nZoomNotifications, 2);
  EXPECT_EQ(Doc()->m_strZoomText, "35%");

  // Other notifications of the box are nobody's.
  NativeEvents::ControlNotify(&frame->m_wndZoomBox, CBN_SELCHANGE);
  EXPECT_EQ(Doc()->m_nZoomNotifications, 2);
}

TEST_F(RoutingTest, ZoomNotificationWhileTheMainWindowGoesReachesNothing) {
  auto* frame = static_cast<TestFrame*>(MainFrame());
  CComboBox* box = &frame->m_wndZoomBox;
  // The box loses the focus while the closing window destroys it.
  TestZoomBox::s_notifyWhenDestroyed = true;
  MainFrame()->SendMessage(WM_CLOSE);
  EXPECT_EQ(TestZoomBox::s_notificationsSent, 1);
  EXPECT_EQ(Log().find("doc-zoom"), std::string::npos);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_FALSE(IsLiveWindow(box));
  NativeEvents::ControlNotify(box, CBN_KILLFOCUS);  // a late report about a gone box is ignored
  EXPECT_EQ(Log().find("doc-zoom"), std::string::npos);
}

TEST_F(RoutingTest, ViewBarsToggleWithCheckMarks) {
  CControlBar* toolbar = MainFrame()->GetControlBar(AFX_IDW_TOOLBAR);
  CControlBar* statusBar = MainFrame()->GetControlBar(AFX_IDW_STATUS_BAR);
  ASSERT_NE(toolbar, nullptr);
  ASSERT_NE(statusBar, nullptr);
  EXPECT_TRUE(toolbar->IsKindOf(RUNTIME_CLASS(CToolBar)));
  EXPECT_TRUE(statusBar->IsKindOf(RUNTIME_CLASS(CStatusBar)));

  EXPECT_EQ(NativeEvents::QueryCommandState(MainFrame(), ID_VIEW_TOOLBAR).nCheck, 1);
  Choose(ID_VIEW_TOOLBAR);
  EXPECT_FALSE(toolbar->IsWindowVisible());
  EXPECT_FALSE(toolbar->GetDlgItem(IDC_ZOOM_BOX)->IsWindowVisible());  // the box goes with its bar
  EXPECT_EQ(NativeEvents::QueryCommandState(MainFrame(), ID_VIEW_TOOLBAR).nCheck, 0);
  EXPECT_TRUE(statusBar->IsWindowVisible());

  Choose(ID_VIEW_STATUS_BAR);
  Choose(ID_VIEW_TOOLBAR);
  EXPECT_TRUE(toolbar->IsWindowVisible());
  EXPECT_FALSE(statusBar->IsWindowVisible());
  EXPECT_EQ(NativeEvents::QueryCommandState(MainFrame(), ID_VIEW_STATUS_BAR).nCheck, 0);
}

TEST_F(RoutingTest, MessagePaneShowsPromptsAndReady) {
  auto* status = static_cast<CStatusBar*>(MainFrame()->GetControlBar(AFX_IDW_STATUS_BAR));
  EXPECT_EQ(status->GetPaneText(0), "Ready");
  EXPECT_EQ(status->GetPaneText(1), "CAP");

  NativeEvents::CommandHighlighted(MainFrame(), ID_FILE_OPEN);
  EXPECT_EQ(status->GetPaneText(0), "Open an existing document");
  NativeEvents::CommandHighlighted(MainFrame(), ID_FILE_PRINT);  // has no string
  EXPECT_EQ(status->GetPaneText(0), "");
  NativeEvents::CommandHighlighted(MainFrame(), 0);
  EXPECT_EQ(status->GetPaneText(0), "Ready");

  EXPECT_EQ(NativeEvents::CommandTooltip(ID_FILE_OPEN), "Open");
  EXPECT_EQ(NativeEvents::CommandTooltip(ID_FILE_PRINT), "");
  EXPECT_EQ(NativeEvents::CommandTooltip(ID_FILE_MRU_FILE1), "");
}

TEST_F(RoutingTest, UpdateAllViewsInvalidatesAndPaintReachesOnDraw) {
  TestView* view = View();
  view->SendMessage(WM_PAINT, 0, 0);
  EXPECT_FALSE(view->IsInvalidated());

  Doc()->UpdateAllViews(nullptr, 0, nullptr);
  EXPECT_TRUE(view->IsInvalidated());
  // The sender itself is left out.
  view->SendMessage(WM_PAINT, 0, 0);
  Doc()->UpdateAllViews(view, 0, nullptr);
  EXPECT_FALSE(view->IsInvalidated());

  int draws = view->m_nDraws;
  RECT rect{0, 0, 10, 10};
  HDC hdc = reinterpret_cast<HDC>(std::uintptr_t(0x1000));
  NativeEvents::Paint(view, hdc, rect);
  EXPECT_EQ(view->m_nDraws, draws + 1);
  EXPECT_EQ(view->m_hdcLastDrawn, hdc);
}

}  // namespace
}  // namespace framework_test
