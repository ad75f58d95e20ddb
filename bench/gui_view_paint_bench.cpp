// The whole paint event of the real view (QWidget::repaint of the whole view:
// Qt's preparation of the window's pixels, the framework's device context, the
// drawing, the erase of what the picture leaves, the flush to the window
// system) against a memcpy of the same bytes into the same place: the view's
// rectangle of the window's pixels (the backing store, on an X server the
// shared-memory image the server reads after each flush), from a copy of what
// the paint put there. So both write the same bytes into memory in the same
// state: just read by the server, on another core, after the last flush.
// The program runs with the 600-dpi page in a 1920 x 1080 window; the view
// shows, in turn:
//
//   ViewPaint/grey_100/<platform>   the reduction at 100% (8 bits), covering the view
//   ViewPaint/page/<platform>       the page as opened (1 bit), covering the view
//   ViewPaint/grey_25/<platform>    the reduction at 25%, 1240 of the view's columns
//   ViewPaint/empty/<platform>      no picture: the background alone
//
// Paint and memcpy alternate, one of each per iteration; the memcpy's pixels
// are flushed too (untimed), so that each of the two finds the window's pixels
// as the other left them. Counters: paint_ms and memcpy_ms (medians), ratio
// (the median of paint / memcpy pair by pair); on an X server also server_ms,
// the paint until the server has taken the pixels. Between the steps, untimed,
// the server finishes the last one.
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

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include "bench/support/PageViewer.h"

namespace {

using namespace bench_viewer;
using namespace running_viewer;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The view's rectangle in the window's pixels, between paints. Null where the
// window's pixels are not an image of 32 bits per pixel that covers the view.
struct WindowPixels {
  QImage* image = nullptr;
  QRect rect;  // in the image's pixels
  QRegion region;  // the view, in the window's logical pixels
};

WindowPixels ViewInWindowPixels(QWidget* view) {
  WindowPixels pixels;
  QWidget* window = view->window();
  QBackingStore* store = window->backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return pixels;
  auto* image = static_cast<QImage*>(device);
  if (image->depth() != 32) return pixels;
  const qreal dpr = image->devicePixelRatio();
  const QRect logical(view->mapTo(window, QPoint(0, 0)), view->size());
  const QRect rect(qRound(logical.x() * dpr), qRound(logical.y() * dpr), qRound(logical.width() * dpr),
                   qRound(logical.height() * dpr));
  if (!image->rect().contains(rect)) return pixels;
  pixels.image = image;
  pixels.rect = rect;
  pixels.region = QRegion(logical);
  return pixels;
}

// Copies rows of the view's width between a packed buffer and the window's
// pixels; one memcpy when the view spans the image's rows.
void CopyRows(const WindowPixels& pixels, unsigned char* packed, bool intoWindow) {
  const std::size_t rowBytes = std::size_t(pixels.rect.width()) * 4;
  const std::size_t stride = std::size_t(pixels.image->bytesPerLine());
  uchar* first = pixels.image->bits() + std::size_t(pixels.rect.y()) * stride + std::size_t(pixels.rect.x()) * 4;
  const std::size_t rows = std::size_t(pixels.rect.height());
  if (rowBytes == stride) {
    if (intoWindow) std::memcpy(first, packed, rowBytes * rows);
    else std::memcpy(packed, first, rowBytes * rows);
    return;
  }
  for (std::size_t y = 0; y < rows; ++y) {
    if (intoWindow) std::memcpy(first + y * stride, packed + y * rowBytes, rowBytes);
    else std::memcpy(packed + y * rowBytes, first + y * stride, rowBytes);
  }
}

void ViewPaint(benchmark::State& state, QWidget* view, const std::function<bool()>& show) {
  if (!show()) {
    state.SkipWithError("the view does not show what it should");
    return;
  }
  QCoreApplication::processEvents();
  view->repaint();
  WaitForServer();
  const WindowPixels pixels = ViewInWindowPixels(view);
  if (!pixels.image) {
    state.SkipWithError("the window's pixels are not a 32-bit image covering the view");
    return;
  }
  const std::size_t bytes = std::size_t(pixels.rect.width()) * std::size_t(pixels.rect.height()) * 4;
  // What the paint put there, so that the memcpy writes the same bytes.
  std::vector<unsigned char> painted(bytes);
  CopyRows(pixels, painted.data(), false);
  QWindow* handle = view->window()->windowHandle();
  QBackingStore* store = view->window()->backingStore();

  std::vector<double> paint, copy, ratio, server;
  for (auto _ : state) {
    WaitForServer();
    const auto start = Clock::now();
    view->repaint();
    const double paintMs = MsSince(start);
    WaitForServer();
    const double serverMs = MsSince(start);

    const auto copyStart = Clock::now();
    CopyRows(pixels, painted.data(), true);
    benchmark::ClobberMemory();
    const double copyMs = MsSince(copyStart);
    store->flush(pixels.region, handle);
    WaitForServer();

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
  PageViewer viewer;
  if (!viewer.Start(argc, argv)) return 2;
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
