// The large-format scan: a 40000 × 40000 one-bit page (a 200-MB file, like a
// scan of an A0 sheet at 1000 dpi), opened, reduced at every zoom text and
// repainted, with the time each step takes and the peak memory of open + zoom
// + paint; and the largest picture a core header can describe (65535 × 65535)
// at "100%".
//
//   scale_bench --benchmark_counters_tabular=true
//
// Repaints of 1920 × 1080 are compared with the same repaint of a picture of
// just that size and with a memcpy of the surface's bytes: a paint must cost
// what the visible area costs, not what the picture holds.
//
// Peak memory is the process's high-water mark (VmHWM), reset before each
// measurement through /proc/self/clear_refs; it should stay within the source
// plus one reduction plus a small constant ("excess").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/VistrelDoc.h"
#include "framework/core/App.h"
#include "framework/core/Testing.h"
#include "framework/win32/Gdi.h"
#include "framework/win32/GlobalMemory.h"
#include "tests/support/DocumentDouble.h"
#include "tests/support/ZoomTexts.h"
#include "tests/unit/scale/SparseBitmapFile.h"
#include "toolkit/PackedDib.h"

namespace {

constexpr std::uint32_t kScanSide = 40000;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr double kMiB = 1024.0 * 1024.0;

using BenchDoc = DocumentDouble;

// One run per text of the zoom box's list, by its percentage.
void EveryZoomText(benchmark::internal::Benchmark* b) {
  for (const ZoomText& zoom : kZoomTexts) b->Arg(std::int64_t(zoom.percent));
}

// A private folder with the sparse files, removed at exit.
class Files {
 public:
  Files() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vistrel-scale-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    std::vector<SparsePixel> white = {{0, 0}, {kScanSide - 1, kScanSide - 1}};
    for (std::uint32_t y = 0; y < kScanSide; y += 997) white.push_back({y, y});  // a sparse diagonal
    scan_ = folder_ + "/scan.bmp";
    core_ = folder_ + "/core65535.bmp";
    screen_ = folder_ + "/screen.bmp";
    if (!WriteSparseMonochromeFile(scan_, kScanSide, kScanSide, white) ||
        !WriteSparseMonochromeFile(core_, 65535, 65535, {{0, 0}, {65534, 65534}}, true) ||
        !WriteSparseMonochromeFile(screen_, kScreenWidth, kScreenHeight, {{0, 0}, {5, 5}})) {
      std::abort();
    }
  }
  ~Files() {
    std::remove(scan_.c_str());
    std::remove(core_.c_str());
    std::remove(screen_.c_str());
    rmdir(folder_.c_str());
  }
  const std::string& scan() const { return scan_; }
  const std::string& core() const { return core_; }
  const std::string& screen() const { return screen_; }

 private:
  std::string folder_, scan_, core_, screen_;
};

const Files& TheFiles() {
  static Files files;
  return files;
}

// "VmHWM:  123 kB" and "VmRSS: ..." of this process, in bytes.
double StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, length, field) == 0) return std::strtod(line.c_str() + length + 1, nullptr) * 1024.0;
  }
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// What the view does: the whole picture one to one at the top left, clipped
// by the device context to the area being repainted.
class Screen {
 public:
  Screen() : pixels_(std::size_t(kScreenWidth) * kScreenHeight, 0xFFF0F0F0) {
    hdc_ = CreateSurfaceDC(pixels_.data(), kScreenWidth, kScreenHeight, kScreenWidth * 4, POINT{0, 0},
                           RECT{0, 0, kScreenWidth, kScreenHeight});
  }
  ~Screen() { DeleteSurfaceDC(hdc_); }
  int Paint(HPACKEDDIB hDib) {
    LPSTR lpDib = static_cast<LPSTR>(GlobalLock(hDib));
    RECT rcDib = {0, 0, LONG(PackedDibWidth(lpDib)), LONG(PackedDibHeight(lpDib))};
    GlobalUnlock(hDib);
    return DrawPackedDib(hdc_, &rcDib, hDib, &rcDib, nullptr);
  }
  std::uint32_t* pixels() { return pixels_.data(); }

 private:
  std::vector<std::uint32_t> pixels_;
  HDC hdc_ = NULL;
};

void AnswerMessageBoxes() {
  framework_testing::SetMessageBoxHandler([](const CString&, UINT) { return IDOK; });
}

// ---- time -------------------------------------------------------------------------

void BM_OpenLargeScan(benchmark::State& state) {
  AnswerMessageBoxes();
  const std::string& path = TheFiles().scan();
  for (auto _ : state) {
    BenchDoc doc;
    if (!doc.OnOpenDocument(path.c_str())) state.SkipWithError("the scan was not kept");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * (62 + 5000ll * kScanSide));
}
BENCHMARK(BM_OpenLargeScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ReduceImage as a whole: the former reduction released, the new block
// allocated and filled.
void BM_ZoomLargeScan(benchmark::State& state) {
  AnswerMessageBoxes();
  static BenchDoc* doc = [] {
    auto* d = new BenchDoc;
    if (!d->OnOpenDocument(TheFiles().scan().c_str())) std::abort();
    return d;
  }();
  const double f = 100.0 / double(state.range(0));
  for (auto _ : state) {
    doc->ReduceImage(f);
    if (!doc->Reduced()) state.SkipWithError("no reduction");
  }
  state.counters["Mpx_out"] = double(std::int64_t(kScanSide / f + 0.5) * std::int64_t(kScanSide / f + 0.5)) / 1e6;
}
BENCHMARK(BM_ZoomLargeScan)
    ->ArgName("percent")
    ->Apply(EveryZoomText)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// A 1920 × 1080 repaint of: 0 the 40000² source, 1 its 8-bit reduction at
// "50%" (20000²), 2 a 1-bit picture of just 1920 × 1080, 3 that picture's
// 8-bit grey copy ("100%").
void BM_Repaint1920x1080(benchmark::State& state) {
  AnswerMessageBoxes();
  const bool large = state.range(0) < 2;
  const bool grey = state.range(0) % 2 == 1;
  BenchDoc doc;
  if (!doc.OnOpenDocument((large ? TheFiles().scan() : TheFiles().screen()).c_str())) {
    state.SkipWithError("not kept");
    return;
  }
  if (grey) doc.ReduceImage(large ? 2.0 : 1.0);
  Screen screen;
  for (auto _ : state) benchmark::DoNotOptimize(screen.Paint(doc.GetDisplayDib()));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kScreenWidth * kScreenHeight * 4);
  state.SetLabel(std::string(large ? "40000² page" : "1920×1080 picture") + (grey ? ", 8-bit" : ", 1-bit"));
}
BENCHMARK(BM_Repaint1920x1080)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor a repaint is measured against: the surface's bytes copied once.
void BM_MemcpyOfTheRepaintedArea(benchmark::State& state) {
  std::vector<std::uint32_t> from(std::size_t(kScreenWidth) * kScreenHeight, 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kScreenWidth * kScreenHeight * 4);
}
BENCHMARK(BM_MemcpyOfTheRepaintedArea)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- peak memory --------------------------------------------------------------------

// Open + one zoom text + a repaint, from an empty document, once. Counters in
// MiB: the high-water mark above what the process held before the open, the
// source block, the reduction block, and what remains beyond the two.
void MeasurePeak(benchmark::State& state, const std::string& path, double f, const char* label) {
  AnswerMessageBoxes();
  for (auto _ : state) {
    const double before = StatusBytes("VmRSS:");
    ResetPeak();
    BenchDoc doc;
    if (!doc.OnOpenDocument(path.c_str())) {
      state.SkipWithError("not kept");
      return;
    }
    doc.ReduceImage(f);
    Screen screen;
    screen.Paint(doc.GetDisplayDib());
    const double peak = StatusBytes("VmHWM:") - before;
    const double source = double(GlobalSize(doc.Source()));
    const double reduction = doc.Reduced() ? double(GlobalSize(doc.Reduced())) : 0.0;
    state.counters["peak_MiB"] = peak / kMiB;
    state.counters["source_MiB"] = source / kMiB;
    state.counters["reduction_MiB"] = reduction / kMiB;
    state.counters["excess_MiB"] = (peak - source - reduction) / kMiB;
    state.SetLabel(label);
  }
}

void BM_PeakMemoryLargeScan(benchmark::State& state) {
  MeasurePeak(state, TheFiles().scan(), 100.0 / double(state.range(0)), "40000² page");
}
BENCHMARK(BM_PeakMemoryLargeScan)
    ->ArgName("percent")
    ->Apply(EveryZoomText)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The largest core-header picture at "100%": a 512-MB file whose 8-bit copy
// needs 65536 × 65535 bytes, 64 KiB short of 4 GiB (so it can be sized). The
// open reads the 12-byte-header file and rewrites it in the 40-byte form, so
// for a moment two copies of the source exist.
void BM_PeakMemoryLargestCoreHeader(benchmark::State& state) {
  MeasurePeak(state, TheFiles().core(), 1.0, "65535² core header at 100%");
}
BENCHMARK(BM_PeakMemoryLargestCoreHeader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
