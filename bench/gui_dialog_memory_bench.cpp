// Memory of File > Open in the real program's windows: the Open dialog is
// opened, left up for a moment (so that it lists the folder and paints its
// icons) and cancelled, again and again; the resident size, malloc's bytes in
// use and the live widgets are sampled after 0, 200, 400, 800 and 1600 dialogs.
// A figure that keeps growing with the count is something that lives on per
// dialog; one that levels off is a cache filled once.
//
// Not timed: a Google Benchmark program like the others only so that it is
// built and run the same way. Counters per sample: dialogs, rss_kb, heap_kb,
// widgets.
//   DIALOG_MS=N        how long each dialog stays up (default 60)
//   PIXMAP_CACHE_KB=N  Qt's pixmap cache limit (default Qt's own, 10 MB): a
//                      small one shows how much of the growth is that cache
// Run on a real X server, as a user sees it (about two minutes):
//   DISPLAY=:N QT_QPA_PLATFORM=xcb ./build/release/bench/gui_dialog_memory_bench
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QPixmapCache>
#include <QTimer>

#include "framework/core/App.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Testing.h"
#include "framework/qt/QtBackend.h"
#include "resources/resource.h"
#include "shell/Vistrel.h"
#include "tests/support/viewer/PrivateDesktop.h"

namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

long HeapInUseKb() { return long(mallinfo2().uordblks / 1024); }

// One File > Open, the dialog cancelled DIALOG_MS after it opened.
void OpenAndCancel() {
  static const int delayMs = std::getenv("DIALOG_MS") ? std::atoi(std::getenv("DIALOG_MS")) : 60;
  QTimer::singleShot(delayMs, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
    }
  });
  CWnd* main = AfxGetMainWnd();
  if (main) main->SendMessage(WM_COMMAND, ID_FILE_OPEN);
  QApplication::processEvents();
  // Outside an event loop objects let go with deleteLater() would wait for
  // ever; the running program's loop deletes them at once.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int g_dialogs = 0;

void DialogOpens(benchmark::State& state) {
  const int target = int(state.range(0));
  for (auto _ : state) {
    while (g_dialogs < target) {
      OpenAndCancel();
      ++g_dialogs;
    }
  }
  QApplication::processEvents();
  state.counters["dialogs"] = g_dialogs;
  state.counters["rss_kb"] = double(ResidentKb());
  state.counters["heap_kb"] = double(HeapInUseKb());
  state.counters["widgets"] = double(QApplication::allWidgets().size());
}

}  // namespace

// The samples build on each other: run in this order, once each.
BENCHMARK(DialogOpens)->Arg(0)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const running_viewer::PrivateDesktop desktop("vistrel-bench", running_viewer::kScaleAsGiven);
  if (!desktop.Ready()) return 2;

  benchmark::Initialize(&argc, argv);
  InstallQtBackend()->Initialize(argc, argv);
  framework_testing::SetMessageBoxHandler([](const CString&, UINT) { return IDOK; });
  if (std::getenv("PIXMAP_CACHE_KB")) QPixmapCache::setCacheLimit(std::atoi(std::getenv("PIXMAP_CACHE_KB")));
  if (!theApp.InitInstance()) return 1;
  // The first dialog fills what Qt keeps for every later one; the samples
  // count from after it.
  OpenAndCancel();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
  theApp.ExitInstance();
  ShutDownQtBackend();
  return 0;
}
