// The zoom request as the user meets it, in the real program's windows
// (offscreen): the zoom box holds a text and loses the focus to the view, the
// document reduces a 600-dpi page (4960 x 7016, 1 bit, text-like) and the view
// paints the result. Timed from the focus change to the end of the view's
// paint; the target is one 16-ms frame.
//
//   ZoomRequest/<text>/repaint      the view repainted at once (QWidget::repaint)
//   ZoomRequest/<text>/event_loop   events processed until the view's paint ran,
//                                   as the running program does it
//
// Counters: median_ms, p90_ms and max_ms of the iterations of one run.
// Run from a release build: ./build/release/gui_latency_bench
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "document/VistrelDoc.h"
#include "framework/core/App.h"
#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"
#include "framework/core/Testing.h"
#include "framework/core/View.h"
#include "framework/qt/QtBackend.h"
#include "framework/qt/QtTesting.h"
#include "resources/resource.h"
#include "shell/Vistrel.h"
#include "tests/support/ZoomTexts.h"
#include "framework/win32/GlobalMemory.h"
#include "toolkit/PackedDib.h"

namespace {

constexpr int kPageWidth = 4960;
constexpr int kPageHeight = 7016;

void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// A page of text at 600 dpi: white, with lines of glyph-sized black shapes
// (stems, bowls, bars) in words, margins and paragraph gaps.
std::vector<unsigned char> TextPageFile() {
  const std::size_t stride = (kPageWidth + 31) / 32 * 4;
  const std::size_t offset = 14 + 40 + 8;
  std::vector<unsigned char> file(offset + stride * kPageHeight, 0xFF);
  file[0] = 'B';
  file[1] = 'M';
  Put32(file, 2, std::uint32_t(file.size()));
  Put32(file, 6, 0);
  Put32(file, 10, std::uint32_t(offset));
  Put32(file, 14, 40);
  Put32(file, 18, kPageWidth);
  Put32(file, 22, kPageHeight);
  Put32(file, 26, 1 | (1u << 16));  // one plane, one bit
  for (std::size_t i = 30; i < 54; ++i) file[i] = 0;
  Put32(file, 54, 0x000000);  // index 0 black
  Put32(file, 58, 0xFFFFFF);  // index 1 white

  auto clear = [&](int x, int y) {  // y from the top; rows are stored bottom-up
    unsigned char& byte = file[offset + std::size_t(kPageHeight - 1 - y) * stride + std::size_t(x / 8)];
    byte = static_cast<unsigned char>(byte & ~(0x80 >> (x % 8)));
  };
  std::mt19937 random(7);
  constexpr int kMargin = 600, kLine = 140, kGlyphHeight = 84, kGlyphWidth = 56, kStroke = 9;
  for (int top = kMargin; top + kLine < kPageHeight - kMargin; top += kLine) {
    if (random() % 9 == 0) continue;  // a gap between paragraphs
    int x = kMargin;
    while (x + kGlyphWidth < kPageWidth - kMargin) {
      const int letters = 2 + int(random() % 8);
      for (int l = 0; l < letters && x + kGlyphWidth < kPageWidth - kMargin; ++l, x += kGlyphWidth + 10) {
        const unsigned shape = random() % 4;
        for (int dy = 0; dy < kGlyphHeight; ++dy) {
          for (int dx = 0; dx < kGlyphWidth; ++dx) {
            const int cx = dx - kGlyphWidth / 2, cy = dy - kGlyphHeight / 2;
            const int r2 = cx * cx * 9 / 4 + cy * cy;
            bool black = false;
            if (shape == 0) black = dx < kStroke;                                    // a stem
            if (shape == 1) black = r2 < 42 * 42 && r2 > 30 * 30;                    // a bowl
            if (shape == 2) black = dx < kStroke || (dy > 38 && dy < 38 + kStroke);  // a stem and a bar
            if (shape == 3) black = std::abs(cx * 3 - cy * 2) < kStroke * 2;         // a diagonal
            if (black) clear(x + dx, top + dy);
          }
        }
      }
      x += 50;  // a word space
    }
  }
  return file;
}

std::string MakePrivateFolder(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return std::string();
  chmod(pattern.c_str(), 0700);
  return pattern;
}

CFrameWnd* MainFrame();

// The width of the picture the view shows now; -1 for none.
long ShownWidth() {
  CFrameWnd* frame = MainFrame();
  CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
  if (!doc || !doc->IsKindOf(RUNTIME_CLASS(CVistrelDoc))) return -1;
  HPACKEDDIB dib = static_cast<CVistrelDoc*>(doc)->GetDisplayDib();
  auto* p = dib ? static_cast<LPSTR>(GlobalLock(dib)) : nullptr;
  if (!p) return -1;
  const long width = long(PackedDibWidth(p));
  GlobalUnlock(dib);
  return width;
}

QWidget* WidgetOf(const CWnd* pWnd) { return pWnd ? qt_testing::WidgetOf(pWnd->GetNative()) : nullptr; }

CFrameWnd* MainFrame() {
  CWnd* main = AfxGetMainWnd();
  return main && main->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(main) : nullptr;
}

// Notes that the view's paint has run.
class PaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
};

struct Viewer {
  QWidget* view = nullptr;
  QComboBox* box = nullptr;
  PaintWatch watch;
};

Viewer& TheViewer() {
  static Viewer viewer;
  return viewer;
}

void ZoomRequest(benchmark::State& state, const std::string& text, bool throughEventLoop) {
  Viewer& v = TheViewer();
  if (!v.view || !v.box) {
    state.SkipWithError("the viewer did not start");
    return;
  }
  // W' = r(W / f), f = 100 / the text's number.
  const long expectedWidth = long(kPageWidth / (100.0 / std::atof(text.c_str())) + 0.5);
  std::vector<double> ms;
  for (auto _ : state) {
    // Not timed: the user clicks into the box and types the text.
    v.box->setFocus(Qt::MouseFocusReason);
    v.box->setEditText(QString::fromStdString(text));
    QCoreApplication::processEvents();
    v.watch.painted = false;

    const auto start = std::chrono::steady_clock::now();
    // The click into the view: the box loses the focus, the document reduces
    // the page and asks the view to repaint.
    v.view->setFocus(Qt::MouseFocusReason);
    if (throughEventLoop) {
      while (!v.watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
      v.view->repaint();
    }
    const auto end = std::chrono::steady_clock::now();

    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1e3);
    if (!v.watch.painted) {
      state.SkipWithError("the view was not painted");
      break;
    }
    if (ShownWidth() != expectedWidth) {
      state.SkipWithError("the view does not show the reduction of the zoom text");
      break;
    }
  }
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["max_ms"] = ms.back();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  unsetenv("QT_SCALE_FACTOR");
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  const std::string config = MakePrivateFolder("vistrel-bench-config");
  const std::string runtime = MakePrivateFolder("vistrel-bench-runtime");
  if (config.empty() || runtime.empty()) return 2;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string page = config + "/page600.bmp";
  {
    const std::vector<unsigned char> bytes = TextPageFile();
    std::ofstream(page, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  benchmark::Initialize(&argc, argv);
  InstallQtBackend()->Initialize(argc, argv);
  framework_testing::SetMessageBoxHandler([](const CString&, UINT) { return IDOK; });
  theApp.SetArguments({CString(page.c_str())});
  if (theApp.InitInstance()) {
    if (CFrameWnd* frame = MainFrame()) {
      Viewer& v = TheViewer();
      v.view = WidgetOf(frame->GetActiveView());
      CControlBar* bar = frame->GetControlBar(AFX_IDW_TOOLBAR);
      v.box = bar ? qobject_cast<QComboBox*>(WidgetOf(bar->GetDlgItem(IDC_ZOOM_BOX))) : nullptr;
      if (QWidget* window = WidgetOf(frame)) (void)QTest::qWaitForWindowActive(window, 2000);
      if (v.view) v.view->installEventFilter(&v.watch);
    }
  }

  // Every text of the list, then a typed one.
  std::vector<const char*> texts;
  for (const ZoomText& zoom : kZoomTexts) texts.push_back(zoom.text);
  texts.push_back("33%");
  for (const char* text : texts) {
    for (bool loop : {false, true}) {
      const std::string name = std::string("ZoomRequest/") + text + (loop ? "/event_loop" : "/repaint");
      benchmark::RegisterBenchmark(name.c_str(), [text = std::string(text), loop](benchmark::State& s) {
        ZoomRequest(s, text, loop);
      })->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (CFrameWnd* frame = MainFrame()) {
    NativeEvents::CommandChosen(frame, ID_APP_EXIT);
    theApp.Run();
  }
  framework_testing::ResetSeams();
  ShutDownQtBackend();
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  std::filesystem::remove_all(runtime, ignored);
  return 0;
}
