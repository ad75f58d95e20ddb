// The zoom request as the user meets it, in the real program's windows: the
// zoom box holds a text and loses the focus to the view, the document reduces
// a 600-dpi page (4960 x 7016, 1 bit, text-like) and the view paints the
// result. Timed from the focus change to the end of the view's paint (on an X
// server: until the server has taken the pixels, one round trip later); the
// target is one 16-ms frame.
//
//   ZoomAfterPause/<platform>         ten requests, each after 5 s of an idle event
//                                     loop, each to another text; the first is the
//                                     first "100%" after the page was opened
//   ZoomRequest/changing/<mode>/...   every request to another text than the last
//   ZoomRequest/<text>/<mode>/...     one text again and again (memory stays warm)
//   ZoomRequest/<side>²/<text>/...    the same on a side × side page (an eighth ink)
//   FirstRequest/<side>²/<text>/...   the page opened afresh, shown, one second
//                                     of an idle event loop, then one request of
//                                     the text: the first of each text after an
//                                     open (the pages are written on first use)
//
// <mode>: repaint     the view repainted at once (QWidget::repaint)
//         event_loop  events processed until the view's paint ran, as the
//                     running program does it
//
// Counters: median_ms, p90_ms and max_ms of the iterations of one run, and
// faults_max, the most page faults one request took (fresh memory the request
// touched for the first time).
//
// Offscreen by default; on an X server: QT_QPA_PLATFORM=xcb DISPLAY=:N.
// Run from a release build: ./build/release/gui_latency_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "bench/support/PageViewer.h"
#include "tests/support/ZoomTexts.h"

namespace {

using namespace bench_viewer;
using namespace running_viewer;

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
  long pageWidth = kPageWidth;  // of the page open now
};

Viewer& TheViewer() {
  static Viewer viewer;
  return viewer;
}

// Minor and major page faults of the whole process so far.
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// W' = r(W / f), f = 100 / the text's number.
long ExpectedWidth(const std::string& text) {
  return long(double(TheViewer().pageWidth) / (100.0 / std::atof(text.c_str())) + 0.5);
}

struct Request {
  double ms = 0;
  long faults = 0;
  const char* error = nullptr;
};

// One zoom request: the text typed into the box (not timed), then the click
// into the view, timed until the reduced page is painted.
Request ApplyText(const std::string& text, bool throughEventLoop) {
  Viewer& v = TheViewer();
  Request request;
  v.box->setFocus(Qt::MouseFocusReason);
  v.box->setEditText(QString::fromStdString(text));
  QCoreApplication::processEvents();
  v.watch.painted = false;

  const long faultsBefore = PageFaults();
  const auto start = std::chrono::steady_clock::now();
  // The box loses the focus, the document reduces the page and asks the view
  // to repaint.
  v.view->setFocus(Qt::MouseFocusReason);
  if (throughEventLoop) {
    while (!v.watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
  } else {
    v.view->repaint();
  }
  WaitForServer();
  const auto end = std::chrono::steady_clock::now();
  request.faults = PageFaults() - faultsBefore;
  request.ms = std::chrono::duration<double, std::milli>(end - start).count();
  if (!v.watch.painted) {
    request.error = "the view was not painted";
  } else if (ShownWidth() != ExpectedWidth(text)) {
    request.error = "the view does not show the reduction of the zoom text";
  }
  return request;
}

void ReportRequests(benchmark::State& state, std::vector<Request> requests) {
  if (requests.empty()) return;
  std::vector<double> ms;
  long faults = 0;
  for (const Request& r : requests) {
    ms.push_back(r.ms);
    faults = std::max(faults, r.faults);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["max_ms"] = ms.back();
  state.counters["faults_max"] = double(faults);
}

bool ViewerRunning(benchmark::State& state) {
  Viewer& v = TheViewer();
  if (v.view && v.box) return true;
  state.SkipWithError("the viewer did not start");
  return false;
}

// Times the iteration by the request and keeps it; false (the benchmark ends
// with the reason) when the request went wrong.
bool Keep(benchmark::State& state, std::vector<Request>& requests, const Request& request) {
  state.SetIterationTime(request.ms / 1e3);
  requests.push_back(request);
  if (request.error) state.SkipWithError(request.error);
  return request.error == nullptr;
}

// The same text again and again, or (an empty `text`) each request to the
// next of `texts`.
void ZoomRequest(benchmark::State& state, const std::string& text, const std::vector<std::string>& texts,
                 bool throughEventLoop) {
  if (!ViewerRunning(state)) return;
  std::vector<Request> requests;
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& shown = text.empty() ? texts[next++ % texts.size()] : text;
    if (!Keep(state, requests, ApplyText(shown, throughEventLoop))) break;
  }
  ReportRequests(state, requests);
}

// Lets the event loop sit idle (blocked, as the running program is between
// the user's actions) for the given time.
void IdleFor(std::chrono::milliseconds pause) {
  QEventLoop loop;
  QTimer::singleShot(pause, &loop, &QEventLoop::quit);
  loop.exec();
}

// Each request after a pause of the idle program, each to another text; the
// page is opened afresh first, so the first request is the first "100%" after
// opening. Memory the system took back meanwhile must be faulted in again.
void ZoomAfterPause(benchmark::State& state, const std::string& page, const std::vector<std::string>& texts,
                    std::chrono::milliseconds pause) {
  if (!ViewerRunning(state)) return;
  if (!theApp.OpenDocumentFile(page.c_str()) || ShownWidth() != kPageWidth) {
    state.SkipWithError("the page did not open");
    return;
  }
  std::vector<Request> requests;
  std::size_t next = 0;
  for (auto _ : state) {
    IdleFor(pause);
    const std::string& text = texts[next++ % texts.size()];
    const Request request = ApplyText(text, true);
    state.SetIterationTime(request.ms / 1e3);
    requests.push_back(request);
    std::fprintf(stderr, "  after %lld ms idle: %-5s %7.2f ms, %6ld page faults\n",
                 static_cast<long long>(pause.count()), text.c_str(), request.ms, request.faults);
    if (request.error) {
      state.SkipWithError(request.error);
      break;
    }
  }
  ReportRequests(state, requests);
}

// ---- large pages -------------------------------------------------------------

// A side × side page beside the 600-dpi one, written once: white, each pixel
// ink with a chance of one in eight.
std::string SquarePageFile(const std::string& folder, int side) {
  const std::string path = folder + "/page" + std::to_string(side) + ".bmp";
  if (std::filesystem::exists(path)) return path;
  const std::size_t stride = std::size_t(side + 31) / 32 * 4;
  const std::size_t offset = 14 + 40 + 8;
  std::vector<unsigned char> head(offset, 0);
  head[0] = 'B';
  head[1] = 'M';
  Put32(head, 2, std::uint32_t(offset + stride * std::size_t(side)));
  Put32(head, 10, std::uint32_t(offset));
  Put32(head, 14, 40);
  Put32(head, 18, std::uint32_t(side));
  Put32(head, 22, std::uint32_t(side));
  Put32(head, 26, 1 | (1u << 16));
  Put32(head, 58, 0xFFFFFF);  // index 1 white
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  std::vector<std::uint64_t> row(stride / 8 + 1);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int y = 0; y < side; ++y) {
    for (std::uint64_t& word : row) word = next() | next() | next();
    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(stride));
  }
  return path;
}

// Opens the page (unless it is open and not asked `afresh`) and waits until
// the view has shown it.
bool OpenPage(const std::string& path, long width, bool afresh = false) {
  Viewer& v = TheViewer();
  static std::string open;
  if (open == path && !afresh) return true;
  v.watch.painted = false;
  if (!theApp.OpenDocumentFile(path.c_str()) || ShownWidth() != width) return false;
  while (!v.watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
  open = path;
  v.pageWidth = width;
  return true;
}

// The first request of `text` after the page was opened and shown, once per
// iteration, each on a page opened afresh.
void FirstRequest(benchmark::State& state, const std::string& path, int side, const std::string& text) {
  if (!ViewerRunning(state)) return;
  std::vector<Request> requests;
  for (auto _ : state) {
    if (!OpenPage(path, side, true)) {
      state.SkipWithError("the page did not open");
      return;
    }
    IdleFor(std::chrono::milliseconds(1000));
    if (!Keep(state, requests, ApplyText(text, true))) break;
  }
  ReportRequests(state, requests);
}

// Typed "10%" (blocks of 10 × 10 pixels, the whole 600-dpi page on the
// screen) on that page and on a 20000² one, and the first request of each
// list text after opening a 20000² and a 40000² page. Registered last: they
// leave another page open.
void RegisterLargePages(const std::string& folder, const std::string& platform,
                        const std::vector<std::string>& texts) {
  static const std::vector<std::string> typed = {"10%"};
  for (bool loop : {false, true}) {
    const std::string name = "ZoomRequest/10%" + std::string(loop ? "/event_loop/" : "/repaint/") + platform;
    benchmark::RegisterBenchmark(name.c_str(), [loop](benchmark::State& s) {
      ZoomRequest(s, "10%", typed, loop);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
  }
  for (bool loop : {false, true}) {
    const std::string name = "ZoomRequest/20000²/10%" + std::string(loop ? "/event_loop/" : "/repaint/") + platform;
    benchmark::RegisterBenchmark(name.c_str(), [folder, loop](benchmark::State& s) {
      if (!OpenPage(SquarePageFile(folder, 20000), 20000)) {
        s.SkipWithError("the page did not open");
        return;
      }
      ZoomRequest(s, "10%", typed, loop);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
  }
  for (int side : {20000, 40000})
    for (const std::string& text : texts) {
      if (text == "33%") continue;
      const std::string name = "FirstRequest/" + std::to_string(side) + "²/" + text + "/" + platform;
      benchmark::RegisterBenchmark(name.c_str(), [folder, side, text](benchmark::State& s) {
        FirstRequest(s, SquarePageFile(folder, side), side, text);
      })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    }
}

}  // namespace

int main(int argc, char** argv) {
  PageViewer viewer;
  if (!viewer.Start(argc, argv)) return 2;
  Viewer& v = TheViewer();
  v.view = viewer.View();
  v.box = viewer.Box();
  v.view->installEventFilter(&v.watch);
  const std::string page = viewer.Page();

  // Every text of the list, then a typed one.
  std::vector<std::string> texts;
  for (const ZoomText& zoom : kZoomTexts) texts.push_back(zoom.text);
  texts.push_back("33%");
  const std::string platform = PlatformName();

  // Large and small alternate, so that most requests need a larger block than
  // the last one; "100%" comes first and once more later.
  const std::vector<std::string> afterPause = {"100%", "35%", "90%", "25%", "85%",
                                               "50%",  "75%", "65%", "100%", "33%"};
  const std::chrono::milliseconds pause(5000);
  benchmark::RegisterBenchmark(("ZoomAfterPause/" + platform).c_str(), [&](benchmark::State& s) {
    ZoomAfterPause(s, page, afterPause, pause);
  })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(int(afterPause.size()));

  for (bool loop : {false, true}) {
    const std::string name = "ZoomRequest/changing/" + std::string(loop ? "event_loop/" : "repaint/") + platform;
    benchmark::RegisterBenchmark(name.c_str(), [&texts, loop](benchmark::State& s) {
      ZoomRequest(s, std::string(), texts, loop);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
  }
  for (const std::string& text : texts) {
    for (bool loop : {false, true}) {
      const std::string name = "ZoomRequest/" + text + (loop ? "/event_loop/" : "/repaint/") + platform;
      benchmark::RegisterBenchmark(name.c_str(), [text, &texts, loop](benchmark::State& s) {
        ZoomRequest(s, text, texts, loop);
      })->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
    }
  }
  RegisterLargePages(std::filesystem::path(page).parent_path().string(), platform, texts);
  if (TheViewer().view) {
    const QSize size = TheViewer().view->size();
    std::fprintf(stderr, "view %d x %d on %s\n", size.width(), size.height(), platform.c_str());
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
