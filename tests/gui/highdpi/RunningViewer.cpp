/*
 * Runs the viewer inside the test process, finds its widgets and checks what it paints.
 * StartViewer writes the pattern to a temporary file and hands it to the application as its
 * argument; the finders then go from the main frame to the view, toolbar and zoom box, giving null
 * when a link is absent. ApplyZoomText drives the window as a user would, GrabViewDevicePixels
 * reads the result, and CompareWithPicture holds it against an image computed from PatternBit.
 * ReopenPattern and PatternPath work only between StartViewer and StopViewer.
 */
#include "RunningViewer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include "tests/support/reference/LiteralReduction.h"
#include "document/GreyReduction.h"
#include "framework/core/App.h"
#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"
#include "framework/core/View.h"
#include "framework/qt/QtTesting.h"
#include "resources/resource.h"
#include "shell/Vistrel.h"
#include "support/DibBuilder.h"

namespace highdpi {

namespace {

// Odd sizes: half of them is no whole number of logical pixels.
constexpr int kWidth = 301;
constexpr int kHeight = 203;
constexpr QRgb kColour0 = qRgb(0, 0, 128);      // navy, index 0
constexpr QRgb kColour1 = qRgb(255, 255, 160);  // pale yellow, index 1

// Noise in the top half (no two places alike), stripes 1 to 4 pixels wide below.
bool PatternBit(int x, int y) {
  if (y < kHeight / 2) {
    // The products are taken in unsigned 32-bit arithmetic, where overflow wraps; in int it would
    // be undefined.
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return (h >> 15) & 1;
  }
  const int stripe = 1 + (y - kHeight / 2) * 4 / (kHeight - kHeight / 2);
  return (x / stripe) % 2 == 0;
}

DibBuilder PatternBuilder() {
  DibBuilder b = DibBuilder::Info(kWidth, kHeight, 1);
  b.Colors({0x00800000, 0x00A0FFFF});  // COLORREF: red in the low byte
  // Only the 1 bits are written, so the pattern relies on untouched pixels being index 0.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (PatternBit(x, y)) b.SetPixel(x, y, 1);
  return b;
}

// Owns the pattern file for the whole run. The pointer is null before StartViewer and after
// StopViewer.
std::unique_ptr<TempFile>& Pattern() {
  static std::unique_ptr<TempFile> file;
  return file;
}

QWidget* WidgetOf(const CWnd* pWnd) { return pWnd ? qt_testing::WidgetOf(pWnd->GetNative()) : nullptr; }

// Searches depth first and returns the first match. An action that opens a submenu is never
// matched itself, only what lies inside it. The isValid test matters because an action without
// data would read as command 0.
QAction* FindIn(const QList<QAction*>& actions, UINT nID) {
  for (QAction* action : actions) {
    if (QMenu* sub = action->menu()) {
      if (QAction* found = FindIn(sub->actions(), nID)) return found;
    } else if (!action->isSeparator() && action->data().isValid() && action->data().toUInt() == nID) {
      return action;
    }
  }
  return nullptr;
}

}  // namespace

bool StartViewer() {
  Pattern() = std::make_unique<TempFile>(PatternBuilder().BuildFile());
  // The arguments must be in place before InitInstance, which starts the program on them.
  theApp.SetArguments({CString(Pattern()->c_str())});
  if (!theApp.InitInstance()) return false;
  // Waits at most two seconds for activation. The result is dropped on purpose: a window that
  // never becomes active does not fail the start.
  if (QWidget* frame = FrameWidget()) (void)QTest::qWaitForWindowActive(frame, 2000);
  Settle();
  return MainFrame() != nullptr;
}

void StopViewer() {
  if (CFrameWnd* frame = MainFrame()) {
    NativeEvents::CommandChosen(frame, ID_APP_EXIT);
    // The frame asked the loop to end as it went: Run returns at once.
    theApp.Run();
  }
  Pattern().reset();
}

void ReopenPattern() {
  theApp.OpenDocumentFile(Pattern()->c_str());
  Settle();
}

const std::string& PatternPath() { return Pattern()->path(); }

// The runtime class check guards the static_cast: a main window of another class gives null, as
// does no main window.
CFrameWnd* MainFrame() {
  CWnd* main = AfxGetMainWnd();
  return main && main->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(main) : nullptr;
}

QMainWindow* FrameWidget() { return qobject_cast<QMainWindow*>(WidgetOf(MainFrame())); }

QWidget* ViewWidget() {
  CFrameWnd* frame = MainFrame();
  return frame ? WidgetOf(frame->GetActiveView()) : nullptr;
}

QToolBar* ToolBarWidget() {
  CFrameWnd* frame = MainFrame();
  return frame ? qobject_cast<QToolBar*>(WidgetOf(frame->GetControlBar(AFX_IDW_TOOLBAR))) : nullptr;
}

// The box is looked up by its control ID as a child of the toolbar, not of the frame.
QComboBox* ZoomBoxWidget() {
  CFrameWnd* frame = MainFrame();
  CControlBar* bar = frame ? frame->GetControlBar(AFX_IDW_TOOLBAR) : nullptr;
  return bar ? qobject_cast<QComboBox*>(WidgetOf(bar->GetDlgItem(IDC_ZOOM_BOX))) : nullptr;
}

QAction* MenuAction(UINT nID) {
  QMainWindow* frame = FrameWidget();
  return frame ? FindIn(frame->menuBar()->actions(), nID) : nullptr;
}

QAction* ToolBarAction(UINT nID) {
  QToolBar* bar = ToolBarWidget();
  return bar ? FindIn(bar->actions(), nID) : nullptr;
}

// A fixed 30 ms of event processing, not a wait for a condition; work that takes longer may still
// be pending afterwards.
void Settle() { QTest::qWait(30); }

void ApplyZoomText(const char* text) {
  QComboBox* box = ZoomBoxWidget();
  QWidget* view = ViewWidget();
  if (!box || !view) return;
  // The order matters: the click puts the focus into the edit field, so that the later click on
  // the view takes it away, and losing the focus is what applies the text. That second click lands
  // 3 logical pixels inside the bottom right corner.
  QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
  box->setEditText(QString::fromUtf8(text));
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() - 3, view->height() - 3));
  Settle();
}

QImage PatternAsOpened() {
  QImage out(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) out.setPixel(x, y, PatternBit(x, y) ? kColour1 : kColour0);
  return out;
}

QImage PatternReduced(const char* zoomText) {
  const Bytes dib = PatternBuilder().Build();
  const double f = 100.0 / std::atof(zoomText);
  GreyReductionLayout layout{};
  if (!PlanGreyReduction(kWidth, kHeight, f, &layout)) return QImage();
  std::vector<BYTE> block(layout.blockBytes, 0);
  // Rows of one-bit pixels are padded to 32 bits: (301 + 31) / 32 * 4 = 40 bytes, although 301
  // bits would fit in 38.
  const DWORD stride = (kWidth + 31) / 32 * 4;
  BuildGreyReductionLiteral(dib.data(), dib.data() + 40 + 8, kWidth, kHeight, stride, f, layout, block.data());
  QImage out(int(layout.width), int(layout.height), QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    // Rows are stored bottom-up.
    const BYTE* row = &block[kGreyReductionPixelOffset + std::size_t(out.height() - 1 - y) * layout.stride];
    for (int x = 0; x < out.width(); ++x) out.setPixel(x, y, qRgb(row[x], row[x], row[x]));
  }
  return out;
}

QImage GrabViewDevicePixels() {
  // grab() paints the widget afresh into a pixmap at its device pixel ratio, so at scale 2 a view
  // 400 wide yields 800 columns. Without a view the image is null.
  QWidget* view = ViewWidget();
  return view ? view->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

std::string CompareWithPicture(const QImage& shown, const QImage& picture, QRgb background) {
  std::ostringstream out;
  long differ = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      // Beyond the picture the background is expected: with the 301-wide pattern, column 300 is
      // still compared with it and column 301 is not.
      const QRgb wanted = picture.valid(x, y) ? picture.pixel(x, y) : background;
      const QRgb seen = shown.pixel(x, y);
      if ((seen & 0xFFFFFF) == (wanted & 0xFFFFFF)) continue;
      if (differ++ == 0)
        out << "device pixel (" << x << ", " << y << ") is #" << std::hex << (seen & 0xFFFFFF) << " instead of #"
            << (wanted & 0xFFFFFF) << std::dec;
    }
  }
  if (differ) out << "; " << differ << " pixels differ";
  return out.str();
}

}  // namespace highdpi
