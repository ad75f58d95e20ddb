// The large-format scan: a 40000 × 40000 one-bit page (a 200-MB file, like a
// scan of an A0 sheet at 1000 dpi), opened, reduced at every zoom text and
// repainted, with the time each step takes and the peak memory of open + zoom
// + paint; and the largest picture a core header can describe (65535 × 65535)
// at "100%".
//
//   scale_bench --benchmark_counters_tabular=true
//
// Then the reduction alone across page sizes, 1000² … 40000² (random text-like
// pages, about an eighth ink, random pad bits), at every zoom text and at the
// typed texts "20%" … "0.3%":
//   size/<side>/reduce/<text>    plan, allocate, BuildGreyReduction, free, as
//                                ReduceImage does (threads above 64 Mpx)
//   size/<side>/one-core/<text>  the same held to one thread (pages above 64 Mpx)
//   size/<side>/twin/<text>      a zero-filled block of the same size, the
//                                source read once and the block filled once,
//                                on one thread
// and a closing table of ms per source Mpx, reduce ÷ twin and one-core ÷ reduce.
//
//   scale_bench --benchmark_filter='^size/' --benchmark_repetitions=3
//               --benchmark_report_aggregates_only=true
//
// Repaints of 1920 × 1080 are compared with the same repaint of a picture of
// just that size and with a memcpy of the surface's bytes: a paint must cost
// what the visible area costs, not what the picture holds. BM_CopyBandwidth/0
// and /1 give the machine's copy bandwidth on one thread and on all of them.
//
// Peak memory is the process's high-water mark (VmHWM), reset before each
// measurement through /proc/self/clear_refs; it should stay within the source
// plus one reduction plus a small constant ("excess").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ReductionPass.h"
#include "document/GreyReduction.h"
#include "document/GreyReductionKnobs.h"
#include "document/VistrelDoc.h"
#include "framework/core/App.h"
#include "framework/core/Testing.h"
#include "framework/win32/Gdi.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/WorkerThreads.h"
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

// The machine's copy bandwidth, for the figures quoted beside the reductions:
// 256 MiB copied by one thread, then by one thread per hardware thread, each
// copying its own slice (counter GB/s).
void BM_CopyBandwidth(benchmark::State& state) {
  constexpr std::size_t kBytes = std::size_t(256) << 20;
  const unsigned threads = state.range(0) == 0 ? 1 : worker_threads::HardwareThreads();
  std::vector<unsigned char> from(kBytes, 1), to(kBytes, 0);
  const std::size_t slice = (kBytes / threads + 63) / 64 * 64;
  auto piece = [&](std::size_t index) {
    const std::size_t begin = index * slice;
    if (begin < kBytes) std::memcpy(to.data() + begin, from.data() + begin, std::min(slice, kBytes - begin));
  };
  for (auto _ : state) {
    worker_threads::RunPieces(threads, threads, piece);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
  state.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
}
BENCHMARK(BM_CopyBandwidth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// ---- the reduction across sizes -----------------------------------------------------

constexpr LONG kSides[] = {1000, 2000, 5000, 10000, 20000, 40000};
struct ZoomText {
  const char* text;
  double percent;
};
constexpr ZoomText kZoomTexts[] = {{"100%", 100}, {"90%", 90}, {"85%", 85}, {"75%", 75},
                                   {"65%", 65},   {"50%", 50}, {"35%", 35}, {"25%", 25}};

// A side × side page as the document keeps it, one at a time (the 40000² one
// holds 200 MB): header, black-and-white table, rows of random bytes in which
// each pixel is ink with a chance of one in eight, pad bits random too.
class SquarePage {
 public:
  explicit SquarePage(LONG side)
      : side_(side), stride_(DWORD((side + 31) / 32 * 4)), dib_(48 + std::size_t(stride_) * std::size_t(side)) {
    const BITMAPINFOHEADER header = {40, side, side, 1, 1, BI_RGB, 0, 39370, 39370, 0, 0};
    std::memcpy(dib_.data(), &header, 40);
    const RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::memcpy(dib_.data() + 40, colours, 8);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      return state;
    };
    for (std::size_t i = 48; i + 8 <= dib_.size(); i += 8) {
      const std::uint64_t word = next() | next() | next();
      std::memcpy(&dib_[i], &word, 8);
    }
  }
  LONG side() const { return side_; }
  DWORD stride() const { return stride_; }
  const BYTE* header() const { return dib_.data(); }
  const BYTE* bits() const { return dib_.data() + 48; }

 private:
  LONG side_;
  DWORD stride_;
  std::vector<BYTE> dib_;
};

const SquarePage& PageOfSide(LONG side) {
  static std::unique_ptr<SquarePage> page;
  if (!page || page->side() != side) {
    page.reset();
    page = std::make_unique<SquarePage>(side);
  }
  return *page;
}

// Plan, allocate, lock, build (or the twin's read and fill), unlock, free.
void ReduceSquare(benchmark::State& state, LONG side, double f, int kind) {
  const SquarePage& page = PageOfSide(side);
  const std::size_t sourceBytes = std::size_t(page.stride()) * std::size_t(side);
  // As with the page open in the viewer: freed blocks are kept up to its
  // largest reduction (documents opened and closed before leave nothing kept).
  GreyReductionLayout largest{};
  if (PlanGreyReduction(side, side, 1.0, &largest)) global_memory::ExpectLargestBlock(largest.blockBytes);
  grey_reduction::Threading saved{};
  if (kind == 1) saved = grey_reduction::SetThreading({std::uint64_t(64) << 20, 1, 16});
  const bench_support::PassBlock blockKind =
      kind == 2 ? bench_support::PassBlock::kZeroFilled : bench_support::PassBlock::kAsReduceImage;
  bench_support::TimeReductionPasses(state, side, side, f, blockKind, [&](const GreyReductionLayout& layout, BYTE* block) {
    if (kind == 2) {
      bench_support::ReadOnceAndFill(page.bits(), sourceBytes, block, layout.blockBytes);
    } else {
      BuildGreyReduction(page.header(), page.bits(), side, side, page.stride(), f, layout, block,
                         WhitePixels::kSetBits);
    }
  });
  if (kind == 1) grey_reduction::SetThreading(saved);
  state.counters["Mpx"] = double(side) * double(side) / 1e6;
}

constexpr const char* kKinds[] = {"reduce", "one-core", "twin"};

std::string SizeName(LONG side, int kind, const char* text) {
  return "size/" + std::to_string(side) + "/" + kKinds[kind] + "/" + text;
}

// The list's texts, then the typed ones that show a whole page.
std::vector<ZoomText> SizeTexts() {
  std::vector<ZoomText> texts(std::begin(kZoomTexts), std::end(kZoomTexts));
  for (const ::ZoomText& typed : kTypedZoomTexts) texts.push_back({typed.text, typed.percent});
  return texts;
}

void RegisterSizes() {
  for (LONG side : kSides)
    for (const ZoomText& zoom : SizeTexts())
      for (int kind = 0; kind < 3; ++kind) {
        if (kind == 1 && double(side) * side <= double(std::uint64_t(64) << 20)) continue;  // one thread anyway
        benchmark::RegisterBenchmark(SizeName(side, kind, zoom.text).c_str(), ReduceSquare, side,
                                     100.0 / zoom.percent, kind)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2);
      }
}

// Console output as usual, and the medians (or single runs) of the size runs
// gathered for a table at the end.
class SizeTableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if ((median || single) && !run.error_occurred) ms_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    for (LONG side : kSides)
      for (const ZoomText& zoom : SizeTexts()) {
        const double reduce = Find(SizeName(side, 0, zoom.text)), one = Find(SizeName(side, 1, zoom.text)),
                     twin = Find(SizeName(side, 2, zoom.text));
        if (reduce == 0) continue;
        if (!header) {
          std::printf("\n%6s %-5s %10s %10s %9s %12s %11s %14s\n", "side", "text", "reduce ms", "ms/Mpx", "twin ms",
                      "reduce/twin", "one-core ms", "one-core/reduce");
          header = true;
        }
        const double mpx = double(side) * side / 1e6;
        std::printf("%6d %-5s %10.3f %10.4f %9.3f %12.2f", int(side), zoom.text, reduce, reduce / mpx, twin,
                    twin > 0 ? reduce / twin : 0.0);
        if (one > 0)
          std::printf(" %11.3f %14.2f\n", one, one / reduce);
        else
          std::printf(" %11s %14s\n", "-", "-");
      }
  }

 private:
  double Find(const std::string& name) const {
    const auto it = ms_.find(name);
    return it == ms_.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterSizes();
  SizeTableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
