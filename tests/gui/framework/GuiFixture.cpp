/*
 * Builds a real main frame around a checkerboard view for each GUI test and lets the test read
 * what reached it. The handlers and the view write to the one record behind Seen(), which SetUp
 * clears before it makes the frame. Tests then drive the Qt widgets found through the frame's
 * native handles, and TearDown closes the frame and flushes Qt's pending deletions.
 */
#include "GuiFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "support/DibBuilder.h"
#include "framework/core/App.h"
#include "framework/core/DC.h"
#include "framework/qt/QtTesting.h"
#include "framework/win32/Gdi.h"
#include "resources/resource.h"

Observed& Seen() {
  static Observed observed;
  return observed;
}

// ---- the view ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CheckerView, CView)

void CheckerView::OnDraw(CDC* pDC) {
  static const Bytes dib = [] {
    DibBuilder builder = DibBuilder::Info(8, 8, 1);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) builder.SetPixel(x, y, (x + y) % 2);
    return builder.Build();
  }();
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  // The pixels start at byte 48: a 40-byte header, then two 4-byte palette entries for the 1-bit
  // image.
  const BYTE* bits = dib.data() + 40 + 2 * 4;
  ++Seen().draws;
  SetDIBitsToDevice(pDC->GetSafeHdc(), 0, 0, 8, 8, 0, 0, 0, 8, bits, info, DIB_RGB_COLORS);
}

// ---- the frame -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TestFrame, CMainFrame)

BEGIN_MESSAGE_MAP(TestFrame, CMainFrame)
  ON_CBN_KILLFOCUS(IDC_ZOOM_BOX, OnZoomBoxKillFocus)
  ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
END_MESSAGE_MAP()

void TestFrame::OnZoomBoxKillFocus() { ++Seen().zoomBoxKillFocus; }
void TestFrame::OnEditCopy() {}
// Runs at each update of the command, so a test that changes the flag sees the new state only
// after the next one.
void TestFrame::OnUpdateEditCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(Seen().copyAvailable); }
void TestFrame::OnDropFiles(const std::vector<CString>& paths) { Seen().dropped = paths; }

// ---- the fixture --------------------------------------------------------------------------

void RunEventLoopFor(int ms) {
  QEventLoop loop;
  // The timer is set before exec() blocks; even with 0 ms it fires inside the loop, so quit() is
  // not lost.
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void FrameTest::SetUp() {
  Seen() = Observed{};
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CheckerView);
  m_pFrame = new TestFrame;
  m_pFrame->m_bAutoDelete = TRUE;
  ASSERT_TRUE(m_pFrame->LoadFrame(IDR_MAINFRAME, FRAME_DEFAULT_STYLE, nullptr, &context));
  // The cast relies on the context above having named a CView class for this child.
  if (CWnd* view = m_pFrame->GetDlgItem(0xE900)) m_pFrame->SetActiveView(static_cast<CView*>(view));
  AfxGetApp()->m_pMainWnd = m_pFrame;
  m_pFrame->ShowWindow(SW_SHOW);
  ASSERT_TRUE(QTest::qWaitForWindowActive(FrameWidget()));
}

void FrameTest::TearDown() {
  // A test may have closed the frame itself, so the pointer is checked before use.
  if (IsLiveWindow(m_pFrame)) m_pFrame->SendMessage(WM_CLOSE);
  AfxGetApp()->m_pMainWnd = nullptr;
  // Objects given to deleteLater() would otherwise linger into the next test, as no event loop
  // runs here.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QMainWindow* FrameTest::FrameWidget() const {
  // The cast gives null when the widget is not a QMainWindow.
  return qobject_cast<QMainWindow*>(qt_testing::WidgetOf(m_pFrame->GetNative()));
}
QToolBar* FrameTest::ToolBarWidget() const {
  return qobject_cast<QToolBar*>(qt_testing::WidgetOf(m_pFrame->m_wndToolBar.GetNative()));
}
QComboBox* FrameTest::ZoomBoxWidget() const {
  return qobject_cast<QComboBox*>(qt_testing::WidgetOf(m_pFrame->m_wndZoomBox.GetNative()));
}
QStatusBar* FrameTest::StatusBarWidget() const {
  return qobject_cast<QStatusBar*>(qt_testing::WidgetOf(m_pFrame->m_wndStatusBar.GetNative()));
}
QWidget* FrameTest::ViewWidget() const {
  CWnd* view = m_pFrame->GetDlgItem(0xE900);
  return view ? qt_testing::WidgetOf(view->GetNative()) : nullptr;
}
