// The whole paint event of the real view (QWidget::repaint of the whole view:
// Qt's preparation of the window's pixels, the framework's device context, the
// drawing, the erase of what the picture leaves, the flush to the window
// system) against a memcpy of the same number of bytes (the view's device
// pixels, 4 bytes each) between two buffers kept as warm as the paint's.
// The program runs with the 600-dpi page in a 1920 x 1080 window; the view
// shows, in turn:
//
//   ViewPaint/grey_100/<platform>   the reduction at 100% (8 bits), covering the view
//   ViewPaint/page/<platform>       the page as opened (1 bit), covering the view
//   ViewPaint/grey_25/<platform>    the reduction at 25%, 1240 of the view's columns
//   ViewPaint/empty/<platform>      no picture: the background alone
//
// Paint and memcpy alternate, one of each per iteration. Counters: paint_ms and
// memcpy_ms (medians), ratio (the median of paint / memcpy pair by pair); on an
// X server also server_ms, the paint until the server has taken the pixels.
// Between iterations, untimed, the server finishes the last one.
//
// Offscreen by default; on an X server: QT_QPA_PLATFORM=xcb DISPLAY=:N.
// Run from a release build: ./build/release/bench/gui_view_paint_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QWidget>

#include "bench/support/RunningViewer.h"

namespace {

using namespace bench_viewer;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void ViewPaint(benchmark::State& state, QWidget* view, const std::function<bool()>& show) {
  if (!show()) {
    state.SkipWithError("the view does not show what it should");
    return;
  }
  QCoreApplication::processEvents();
  WaitForServer();
  const qreal dpr = view->devicePixelRatioF();
  const std::size_t bytes = std::size_t(view->width() * dpr) * std::size_t(view->height() * dpr) * 4;
  std::vector<unsigned char> from(bytes, 0x5A), to(bytes, 0);
  std::memcpy(to.data(), from.data(), bytes);

  std::vector<double> paint, copy, ratio, server;
  for (auto _ : state) {
    WaitForServer();
    const auto start = Clock::now();
    view->repaint();
    const double paintMs = MsSince(start);
    WaitForServer();
    const double serverMs = MsSince(start);

    const auto copyStart = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
    const double copyMs = MsSince(copyStart);

    state.SetIterationTime(paintMs / 1e3);
    paint.push_back(paintMs);
    server.push_back(serverMs);
    copy.push_back(copyMs);
    ratio.push_back(paintMs / copyMs);
  }
  state.counters["paint_ms"] = Median(paint);
  state.counters["memcpy_ms"] = Median(copy);
  state.counters["ratio"] = Median(ratio);
  if (PlatformName() == "xcb") state.counters["server_ms"] = Median(server);
  state.counters["MB"] = double(bytes) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  RunningViewer viewer;
  if (!viewer.Start(argc, argv)) {
    std::fprintf(stderr, "the viewer did not start\n");
    return 2;
  }
  QWidget* view = viewer.View();
  const std::string page = viewer.Page();
  const std::string platform = PlatformName();

  auto reduced = [view](double f, long width) {
    return [view, f, width] {
      CVistrelDoc* doc = Document();
      if (!doc) return false;
      doc->ReduceImage(f);
      view->update();
      return ShownWidth() == width;
    };
  };
  const std::function<bool()> opened = [view, page] {
    const bool ok = theApp.OpenDocumentFile(page.c_str()) != nullptr && ShownWidth() == kPageWidth;
    view->update();
    return ok;
  };
  const std::function<bool()> empty = [view] {
    if (CFrameWnd* frame = MainFrame()) NativeEvents::CommandChosen(frame, ID_FILE_NEW);
    view->update();
    return ShownWidth() == -1;
  };
  const std::pair<const char*, std::function<bool()>> states[] = {
      {"grey_100", reduced(1.0, kPageWidth)},
      {"page", opened},
      {"grey_25", reduced(4.0, kPageWidth / 4)},
      {"grey_50", reduced(2.0, kPageWidth / 2)},
      {"grey_35", reduced(100.0 / 35, 1736)},
      {"empty", empty},
  };
  for (const auto& [name, show] : states) {
    benchmark::RegisterBenchmark(("ViewPaint/" + std::string(name) + "/" + platform).c_str(),
                                 [view, show = show](benchmark::State& s) { ViewPaint(s, view, show); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
  }
  std::fprintf(stderr, "view %d x %d at device pixel ratio %g on %s\n", view->width(), view->height(),
               view->devicePixelRatioF(), platform.c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
