// The zoom box losing the focus, through the real message map and routing
// (box → toolbar → frame → active view → document) on windows without a
// desktop: the reduction it makes and that every view is told.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DocumentFixture.h"
#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"
#include "framework/core/View.h"
#include "resources/resource.h"

// A view that counts the updates its document sends.
class CountingView : public CView {
  DECLARE_DYNCREATE(CountingView)
 public:
  void OnDraw(CDC*) override {}
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override {
    ++updates;
    EXPECT_EQ(pSender, nullptr);
    EXPECT_EQ(lHint, 0);
    EXPECT_EQ(pHint, nullptr);
  }
  int updates = 0;
};
IMPLEMENT_DYNCREATE(CountingView, CView)

namespace {

class ZoomRequestTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CountingView);
    context.m_pCurrentDoc = &doc;
    frame = new CFrameWnd;
    frame->m_bAutoDelete = TRUE;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, FRAME_DEFAULT_STYLE, nullptr, &context));
    CWnd* pane = frame->GetDlgItem(AFX_IDW_PANE_FIRST);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->IsKindOf(RUNTIME_CLASS(CountingView)));
    view = static_cast<CountingView*>(pane);
    frame->SetActiveView(view);
    ASSERT_TRUE(toolBar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR));
    ASSERT_TRUE(zoomBox.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT{0, 0, 80, 200}, &toolBar, IDC_ZOOM_BOX));
    app.m_pMainWnd = frame;
  }
  void TearDown() override {
    if (frame) frame->DestroyWindow();  // the frame and the view delete themselves
    DocumentTest::TearDown();
  }

  // What the desktop does when the box loses the focus with this text in it.
  void LoseFocus(const char* text) {
    zoomBox.SetWindowText(text);
    NativeEvents::ControlNotify(&zoomBox, CBN_KILLFOCUS);
  }

  // One set pixel, the first of the first stored row: reduced pixel (0, 0) is
  // then the increment of the block side.
  BOOL OpenCornerPicture() {
    Bytes content = DibBuilder::Info(40, 30, 1).Build();
    content[48] = 0x80;
    return OpenBytes(AsFile(content, 48));
  }

  CWinApp app{"Vistrel"};
  CToolBar toolBar;
  CComboBox zoomBox;
  CFrameWnd* frame = nullptr;
  CountingView* view = nullptr;
};

struct ZoomCase {
  const char* text;
  bool reduces;
  LONG width, height;  // of the reduction of 40 × 30
  int corner;          // reduced pixel (0, 0): the increment, 255 / d / d, for
                       // d ≤ 4; from d = 5 on one sample's share, (255 + d² / 2) / d²
};

const ZoomCase kZoomCases[] = {
    {"200%", false, 0, 0, 0},
    {"-50%", false, 0, 0, 0},
    {"100%", true, 40, 30, 255},
    {"90%", true, 36, 27, 255},
    {"75%", true, 30, 23, 255},
    {"65%", true, 26, 20, 63},
    {"50%", true, 20, 15, 63},
    {"35%", true, 14, 11, 28},
    {"25%", true, 10, 8, 15},
    {"50.5%", true, 20, 15, 63},  // f = 1.9802, side 2
    {"33%", true, 13, 10, 28},    // f = 3.0303, side 3
    {"67%", true, 27, 20, 255},   // f = 1.4925, side 1
    {" 50 %", true, 20, 15, 63},
    {"20%", true, 8, 6, 10},      // side 5: 10.2
    {"10%", true, 4, 3, 3},       // side 10: 2.55
    {"0%", true, 0, 0, -1},       // +infinity: no pixels
    {"", true, 0, 0, -1},
    {"abc", true, 0, 0, -1},
    {"%50", true, 0, 0, -1},
};

TEST_F(ZoomRequestTest, EachTextGivesItsReductionAndTellsTheViews) {
  for (const ZoomCase& c : kZoomCases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    ASSERT_TRUE(OpenCornerPicture());
    view->updates = 0;
    LoseFocus(c.text);
    EXPECT_EQ(view->updates, 1);
    if (!c.reduces) {
      EXPECT_EQ(StateOf(doc), DocState::Loaded);
      EXPECT_EQ(doc.GetDisplayDib(), doc.Source());
      continue;
    }
    ASSERT_EQ(StateOf(doc), DocState::Reduced);
    const Bytes block = BlockBytes(doc.Reduced());
    BITMAPINFOHEADER info;
    ASSERT_GE(block.size(), 1064u);
    std::memcpy(&info, block.data(), sizeof info);
    EXPECT_EQ(info.biWidth, c.width);
    EXPECT_EQ(info.biHeight, c.height);
    EXPECT_EQ(info.biBitCount, 8);
    const std::size_t stride = (std::size_t(c.width) + 3) / 4 * 4;
    EXPECT_EQ(block.size(), 1064 + stride * std::size_t(c.height));
    if (c.corner >= 0) {
      EXPECT_EQ(block.at(1064), c.corner);
    }
  }
}

TEST_F(ZoomRequestTest, UnusableTextKeepsThePresentReduction) {
  ASSERT_TRUE(OpenCornerPicture());
  LoseFocus("50%");
  const HPACKEDDIB halved = doc.Reduced();
  ASSERT_NE(halved, nullptr);
  for (const char* text : {"200%", "-50%"}) {
    LoseFocus(text);
    EXPECT_EQ(doc.Reduced(), halved) << text;
  }
  EXPECT_EQ(view->updates, 3);
  // The same text again rebuilds the reduction, identical.
  const Bytes bytes = BlockBytes(halved);
  LoseFocus("50%");
  EXPECT_NE(doc.Reduced(), halved);
  EXPECT_EQ(BlockBytes(doc.Reduced()), bytes);
}

TEST_F(ZoomRequestTest, WithoutAPictureTheViewsAreStillTold) {
  LoseFocus("50%");
  EXPECT_EQ(StateOf(doc), DocState::Empty);
  EXPECT_EQ(view->updates, 1);
}

TEST_F(ZoomRequestTest, TheBoxTextIsLeftAsItWas) {
  ASSERT_TRUE(OpenCornerPicture());
  LoseFocus(" 50 %");
  CString text;
  zoomBox.GetWindowText(text);
  EXPECT_EQ(text, " 50 %");
}

TEST_F(ZoomRequestTest, NothingHappensWhenTheBoxCannotBeFound) {
  ASSERT_TRUE(OpenCornerPicture());

  // No main window (it is on its way out): the notification still reaches
  // the document through the frame, which finds nothing to read.
  app.m_pMainWnd = nullptr;
  LoseFocus("50%");
  EXPECT_EQ(StateOf(doc), DocState::Loaded);
  EXPECT_EQ(view->updates, 0);

  // A main window that is no frame.
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, nullptr, "plain", WS_OVERLAPPED, RECT{0, 0, 10, 10}, nullptr, 0));
  app.m_pMainWnd = &plain;
  LoseFocus("50%");
  EXPECT_EQ(StateOf(doc), DocState::Loaded);
  EXPECT_EQ(view->updates, 0);
  plain.DestroyWindow();

  // A frame without the toolbar.
  app.m_pMainWnd = frame;
  toolBar.SetDlgCtrlID(AFX_IDW_TOOLBAR + 7);
  LoseFocus("50%");
  EXPECT_EQ(StateOf(doc), DocState::Loaded);
  EXPECT_EQ(view->updates, 0);
  toolBar.SetDlgCtrlID(AFX_IDW_TOOLBAR);

  // A toolbar without the box.
  zoomBox.DestroyWindow();
  doc.OnZoomBoxKillFocus();
  EXPECT_EQ(StateOf(doc), DocState::Loaded);
  EXPECT_EQ(view->updates, 0);
}

}  // namespace
