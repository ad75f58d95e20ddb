// The grey reduction of a 600-dpi A4 page (4960 × 7016 pixels, text-like, about
// a tenth black) at each zoom text and at the typed texts that show a whole
// page ("20%" … "0.3%", own table at the end), several ways in one run:
//   reduce/<text>   what ReduceImage does: plan, allocate a movable block,
//                   lock, BuildGreyReduction (which zeroes the rows of such a
//                   page just ahead of filling them), unlock; then free it
//   twin/<text>     the traffic twin: a zero-filled block of the same size
//                   (the block the reduction hands over is one), every source
//                   byte read once, the whole block written once
//   fill/<text>     the fill twin: the same with a block not cleared first,
//                   the least any fill of the block costs, zero-filled or not
//   literal/<text>  a zero-filled block and the literal bit-by-bit loop
//   threads/<text>  reduce on four threads, which pages of this size do not
//                   use: whether they would pay (run it unpinned)
//   rows/<text>     the row twin: a zero-filled block, every source byte read
//                   once, each reduced row written by a memset of its own:
//                   what writing the block row by row costs, with no arithmetic
// and the first two for two more pages: white0/… the same page stored with
// white as index 0 (the table says so, every bit inverted), and w4963/… a page
// 3 pixels wider, whose rows end inside a byte, on random pad bits.
// Then the fixed cost of a call, on a 1000 × 1000 page (an eighth ink, random
// pad bits), into a block allocated once:
//   1000²/whole/<text>  BuildGreyReduction as ReduceImage calls it
//   1000²/loop/<text>   the loop its route picks, called on the same job
// with the ratio whole ÷ loop in a table of its own.
// At the end a table of medians (or of the single runs) and the ratios
// reduce ÷ twin and literal ÷ reduce, and per extra page its reduce ÷ twin
// and its time against the A4 page's. Before timing, the fast result is
// checked against the literal one byte for byte at every text on every page.
//
//   reduction_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
//   reduction_bench --kernel_set=avx2 …   reduce/ and threads/ with a narrower set
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/reference/LiteralReduction.h"
#include "bench/support/ReductionPass.h"
#include "document/GreyReduction.h"
#include "document/GreyReductionKnobs.h"
#include "framework/win32/GlobalMemory.h"
#include "tests/support/ZoomTexts.h"

namespace {

// A monochrome page as the document holds it: 40-byte header, two-entry
// colour table, bottom-up rows. Set bits are white paper, clear bits ink;
// whiteAtZero stores the same page the other way round, as many scanners do:
// every bit inverted and the table's entry 0 white.
class Page {
 public:
  static constexpr LONG kA4Width = 4960;
  static constexpr LONG kHeight = 7016;
  static constexpr std::size_t kBitsOffset = 40 + 8;

  Page(LONG width, bool whiteAtZero)
      : width_(width), stride_(DWORD((width + 31) / 32 * 4)), dib_(kBitsOffset + std::size_t(stride_) * kHeight) {
    const BITMAPINFOHEADER header = {40, width_, kHeight, 1, 1, BI_RGB, 0, 23622, 23622, 0, 0};
    std::memcpy(dib_.data(), &header, 40);
    std::mt19937 random(2024);
    // White paper; the pad bits of every row random, as a writer may leave them.
    for (LONG y = 0; y < kHeight; ++y) {
      BYTE* row = bits() + std::size_t(y) * stride_;
      std::memset(row, 0xFF, stride_);
      for (DWORD b = DWORD(width_) / 8; b < stride_; ++b) row[b] = BYTE(random());
      if (width_ % 8) row[width_ / 8] |= BYTE(0xFF00u >> (width_ % 8));  // its pixels white
    }
    Typeset(random);
    const RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (whiteAtZero) {
      for (std::size_t i = kBitsOffset; i < dib_.size(); ++i) dib_[i] = BYTE(~dib_[i]);
      std::memcpy(dib_.data() + 40, &colours[1], 4);
      std::memcpy(dib_.data() + 44, &colours[0], 4);
    } else {
      std::memcpy(dib_.data() + 40, colours, 8);
    }
  }

  LONG width() const { return width_; }
  DWORD stride() const { return stride_; }
  const BYTE* header() const { return dib_.data(); }
  const BYTE* bits() const { return dib_.data() + kBitsOffset; }
  WhitePixels white() const { return WhitePixelsOf(dib_.data() + 40); }
  double InkShare() const {
    const unsigned inkBit = white() == WhitePixels::kSetBits ? 0 : 1;
    std::uint64_t ink = 0;
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < width_; ++x) ink += ((bits()[std::size_t(y) * stride_ + x / 8] >> (7 - x % 8)) & 1) == inkBit;
    return double(ink) / (double(width_) * kHeight);
  }

 private:
  BYTE* bits() { return dib_.data() + kBitsOffset; }

  void Ink(LONG x, LONG y) {
    if (x < 0 || y < 0 || x >= width_ || y >= kHeight) return;
    bits()[std::size_t(y) * stride_ + x / 8] &= BYTE(~(0x80u >> (x % 8)));
  }
  void InkRect(LONG x0, LONG y0, LONG w, LONG h) {
    for (LONG y = y0; y < y0 + h; ++y)
      for (LONG x = x0; x < x0 + w; ++x) Ink(x, y);
  }
  // An elliptic ring of the given stroke width inside the box.
  void InkRing(LONG x0, LONG y0, LONG w, LONG h, LONG stroke) {
    const double cx = x0 + w / 2.0, cy = y0 + h / 2.0;
    for (LONG y = y0; y < y0 + h; ++y)
      for (LONG x = x0; x < x0 + w; ++x) {
        const double dx = (x + 0.5 - cx) / (w / 2.0), dy = (y + 0.5 - cy) / (h / 2.0);
        const double ix = (x + 0.5 - cx) / (w / 2.0 - stroke), iy = (y + 0.5 - cy) / (h / 2.0 - stroke);
        if (dx * dx + dy * dy <= 1.0 && ix * ix + iy * iy > 1.0) Ink(x, y);
      }
  }
  // A glyph-like blob of strokes: stems, bars and bowls.
  void Glyph(std::mt19937& random, LONG x, LONG baseline, LONG w, LONG h) {
    const LONG stroke = 7 + LONG(random() % 3);
    const LONG top = baseline - h;
    switch (random() % 6) {
      case 0:  // stem and bowl
        InkRect(x, top - 20, stroke, h + 20);
        InkRing(x, top, w, h, stroke);
        break;
      case 1:  // bowl
        InkRing(x, top, w, h, stroke);
        break;
      case 2:  // two stems and an arch
        InkRect(x, top, stroke, h);
        InkRect(x + w - stroke, top + h / 3, stroke, h - h / 3);
        InkRect(x, top, w, stroke);
        break;
      case 3:  // a bar across a stem
        InkRect(x + w / 2 - stroke / 2, top - 15, stroke, h + 15);
        InkRect(x, top + h / 4, w, stroke);
        break;
      case 4:  // three bars
        InkRect(x, top, stroke, h);
        InkRect(x, top, w, stroke);
        InkRect(x, top + h / 2, w * 3 / 4, stroke);
        InkRect(x, baseline - stroke, w, stroke);
        break;
      default:  // a diagonal
        for (LONG t = 0; t < h; ++t) InkRect(x + t * (w - stroke) / h, top + t, stroke, 1);
        break;
    }
  }
  void Typeset(std::mt19937& random) {
    const LONG left = 500, right = width_ - 500;
    LONG line = 0;
    for (LONG baseline = 700; baseline < kHeight - 600; baseline += 104, ++line) {
      if (line % 17 == 16) {  // a rule between paragraphs
        InkRect(left, baseline - 40, right - left, 5);
        continue;
      }
      LONG x = left + (line % 17 == 0 ? 200 : 0);
      const LONG end = (line % 17 == 15) ? left + (right - left) * 2 / 3 : right;
      while (x < end - 60) {
        const int letters = 2 + int(random() % 8);
        for (int l = 0; l < letters && x < end - 60; ++l) {
          const LONG w = 30 + LONG(random() % 26);
          Glyph(random, x, baseline, w, 48 + LONG(random() % 10));
          x += w + 9;
        }
        x += 34;
      }
    }
  }

  LONG width_;
  DWORD stride_;
  std::vector<BYTE> dib_;
};

// The pages of the run.
enum PageKind { kA4, kWhiteAtZero, kOddWidth };
constexpr const char* kPagePrefixes[] = {"", "white0/", "w4963/"};
constexpr int kPageKinds = 3;

const Page& ThePage(int kind) {
  static const Page pages[] = {{Page::kA4Width, false}, {Page::kA4Width, true}, {Page::kA4Width + 3, false}};
  return pages[kind];
}

// --kernel_set=portable|ssse3|avx2|avx512: reduce/ and threads/ run that set's
// loops instead of the widest this CPU runs.
std::optional<grey_reduction::KernelSet> chosenSet;

void Build(const Page& page, double f, const GreyReductionLayout& layout, BYTE* block) {
  if (chosenSet)
    grey_reduction::BuildWithKernelSet(page.header(), page.bits(), page.width(), Page::kHeight, page.stride(), f,
                                       layout, block, page.white(), *chosenSet);
  else
    BuildGreyReduction(page.header(), page.bits(), page.width(), Page::kHeight, page.stride(), f, layout, block,
                       page.white());
}

// Plan, allocate, lock, build, unlock, free: ReduceImage's work on its blocks.
// kind: 0 BuildGreyReduction, 1 the traffic twin (the least any reduction must
// do: read the source once and fill a fresh block of the reduction's size),
// 2 the literal loop, 3 BuildGreyReduction on four threads, 4 the row twin,
// 5 the fill twin (kind 1 on a block not cleared).
void ReduceWith(benchmark::State& state, int pageKind, double f, int kind) {
  const Page& page = ThePage(pageKind);
  const std::size_t sourceBytes = std::size_t(page.stride()) * Page::kHeight;
  grey_reduction::Threading saved{};
  if (kind == 3) saved = grey_reduction::SetThreading({0, 4, 16});
  using bench_support::PassBlock;
  const PassBlock blockKind = kind == 0 || kind == 3 ? PassBlock::kAsReduceImage
                              : kind == 5            ? PassBlock::kUncleared
                                                     : PassBlock::kZeroFilled;
  bench_support::TimeReductionPasses(
      state, page.width(), Page::kHeight, f, blockKind, [&](const GreyReductionLayout& layout, BYTE* block) {
        if (kind == 0 || kind == 3) {
          Build(page, f, layout, block);
        } else if (kind == 1 || kind == 5) {
          bench_support::ReadOnceAndFill(page.bits(), sourceBytes, block, layout.blockBytes);
        } else if (kind == 4) {
          bench_support::ReadOnceAndFillRows(page.bits(), sourceBytes, block, layout);
        } else {
          BuildGreyReductionLiteral(page.header(), page.bits(), page.width(), Page::kHeight, page.stride(), f,
                                    layout, block, page.white());
        }
      });
  if (kind == 3) grey_reduction::SetThreading(saved);
}

constexpr const char* kKinds[] = {"reduce/", "twin/", "literal/", "threads/", "rows/", "fill/"};

std::string Name(int pageKind, int kind, const char* text) {
  return std::string(kPagePrefixes[pageKind]) + kKinds[kind] + text;
}

// ---- the fixed cost of a call -----------------------------------------------

constexpr LONG kSmallSide = 1000;

// A kSmallSide² page: rows of random bytes in which each pixel is ink with a
// chance of one in eight, pad bits random too.
struct SmallPage {
  static constexpr DWORD kStride = (kSmallSide + 31) / 32 * 4;
  std::vector<BYTE> dib = std::vector<BYTE>(Page::kBitsOffset + std::size_t(kStride) * kSmallSide);
  SmallPage() {
    const BITMAPINFOHEADER header = {40, kSmallSide, kSmallSide, 1, 1, BI_RGB, 0, 39370, 39370, 0, 0};
    std::memcpy(dib.data(), &header, 40);
    const RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::memcpy(dib.data() + 40, colours, 8);
    std::mt19937_64 random(1000);
    for (std::size_t i = Page::kBitsOffset; i < dib.size(); ++i) dib[i] = BYTE(random() | random() | random());
  }
  const BYTE* bits() const { return dib.data() + Page::kBitsOffset; }
};

const SmallPage& TheSmallPage() {
  static const SmallPage page;
  return page;
}

// whole: BuildGreyReduction; else the route's loop alone, on the job that
// BuildGreyReduction would hand it.
void ReduceSmall(benchmark::State& state, double f, bool whole) {
  const SmallPage& page = TheSmallPage();
  GreyReductionLayout layout;
  if (!PlanGreyReduction(kSmallSide, kSmallSide, f, &layout)) {
    state.SkipWithError("refused");
    return;
  }
  std::vector<BYTE> block(layout.blockBytes, 0);
  grey_reduction::Job job{};
  job.bits = page.bits();
  job.sourceStride = SmallPage::kStride;
  job.sourceBytes = (kSmallSide + 7) / 8;
  job.sourceWidth = kSmallSide;
  job.sourceHeight = kSmallSide;
  job.factor = f;
  job.width = layout.width;
  job.height = layout.height;
  job.firstRow = 0;
  job.endRow = layout.height;
  job.stride = layout.stride;
  job.pixels = block.data() + kGreyReductionPixelOffset;
  job.flip = 0;
  job.side = layout.side;
  job.increment = layout.side <= 4 ? unsigned(255 / layout.side / layout.side) : 0;
  job.streamed = false;
  job.zeroAhead = false;
  const grey_reduction::Route route =
      grey_reduction::ChooseRoute(layout.side, f == double(layout.side), grey_reduction::BestKernelSet());
  for (auto _ : state) {
    if (whole) {
      BuildGreyReduction(page.dib.data(), page.bits(), kSmallSide, kSmallSide, SmallPage::kStride, f, layout,
                         block.data(), WhitePixels::kSetBits);
    } else {
      route.loop(job);
    }
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
}

std::string SmallName(bool whole, const char* text) {
  return std::string("1000²/") + (whole ? "whole/" : "loop/") + text;
}

void RegisterSmallPage() {
  for (const ZoomText& zoom : kZoomTexts)
    for (bool whole : {true, false})
      benchmark::RegisterBenchmark(SmallName(whole, zoom.text).c_str(), ReduceSmall, 100.0 / zoom.percent, whole)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
}

// Console output as usual, and the medians gathered for the table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if ((median || single) && !run.error_occurred)
        milliseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-6s %12s %10s %12s %14s %16s %12s %16s %10s %12s %12s %10s %12s\n", "text", "reduce ms",
                "twin ms", "literal ms", "reduce/twin", "literal/reduce", "threads ms", "threads/twin", "rows ms",
                "rows/twin", "reduce/rows", "fill ms", "reduce/fill");
    for (const ZoomText& zoom : kZoomTexts) {
      const double reduce = Find(Name(kA4, 0, zoom.text)), twin = Find(Name(kA4, 1, zoom.text)),
                   literal = Find(Name(kA4, 2, zoom.text)), one = Find(Name(kA4, 3, zoom.text)),
                   rows = Find(Name(kA4, 4, zoom.text)), fill = Find(Name(kA4, 5, zoom.text));
      std::printf("%-6s %12.3f %10.3f %12.2f %14.2f %16.1f %12.3f %16.2f %10.3f %12.2f %12.2f %10.3f %12.2f\n",
                  zoom.text, reduce, twin, literal, twin > 0 ? reduce / twin : 0.0, reduce > 0 ? literal / reduce : 0.0,
                  one, twin > 0 ? one / twin : 0.0, rows, twin > 0 ? rows / twin : 0.0, rows > 0 ? reduce / rows : 0.0,
                  fill, fill > 0 ? reduce / fill : 0.0);
    }
    std::printf("\n%-6s %16s %14s %12s\n", "text", "1000² whole us", "loop us", "whole/loop");
    for (const ZoomText& zoom : kZoomTexts) {
      const double whole = Find(SmallName(true, zoom.text)), loop = Find(SmallName(false, zoom.text));
      if (loop > 0) std::printf("%-6s %16.2f %14.2f %12.2f\n", zoom.text, whole, loop, whole / loop);
    }
    for (int pageKind : {kWhiteAtZero, kOddWidth}) {
      std::printf("\n%-6s %14s %10s %14s %18s\n", "text", (std::string(kPagePrefixes[pageKind]) + "reduce").c_str(),
                  "twin ms", "reduce/twin", "reduce/A4 reduce");
      for (const ZoomText& zoom : kZoomTexts) {
        const double reduce = Find(Name(pageKind, 0, zoom.text)), twin = Find(Name(pageKind, 1, zoom.text)),
                     a4 = Find(Name(kA4, 0, zoom.text));
        std::printf("%-6s %14.3f %10.3f %14.2f %18.2f\n", zoom.text, reduce, twin, twin > 0 ? reduce / twin : 0.0,
                    a4 > 0 ? reduce / a4 : 0.0);
      }
    }
    PrintTypedTexts();
  }

 private:
  // The typed texts: the block side beside the same columns, and the two
  // other pages' reduce ÷ twin.
  void PrintTypedTexts() const {
    std::printf("\n%-6s %5s %12s %10s %12s %14s %16s %12s %14s %14s\n", "typed", "d", "reduce ms", "twin ms",
                "literal ms", "reduce/twin", "literal/reduce", "threads ms", "white0 r/t", "w4963 r/t");
    for (const ZoomText& zoom : kTypedZoomTexts) {
      const double reduce = Find(Name(kA4, 0, zoom.text)), twin = Find(Name(kA4, 1, zoom.text)),
                   literal = Find(Name(kA4, 2, zoom.text)), threads = Find(Name(kA4, 3, zoom.text));
      double others[2] = {};
      for (int pageKind : {kWhiteAtZero, kOddWidth}) {
        const double r = Find(Name(pageKind, 0, zoom.text)), t = Find(Name(pageKind, 1, zoom.text));
        others[pageKind - 1] = t > 0 ? r / t : 0.0;
      }
      std::printf("%-6s %5d %12.3f %10.3f %12.2f %14.2f %16.1f %12.3f %14.2f %14.2f\n", zoom.text,
                  int(100.0 / zoom.percent + 0.5), reduce, twin, literal, twin > 0 ? reduce / twin : 0.0,
                  reduce > 0 ? literal / reduce : 0.0, threads, others[0], others[1]);
    }
  }

  double Find(const std::string& name) const {
    const auto it = milliseconds_.find(name);
    return it == milliseconds_.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> milliseconds_;
};

// The list's texts, then the typed ones.
std::vector<ZoomText> AllTexts() {
  std::vector<ZoomText> texts(std::begin(kZoomTexts), std::end(kZoomTexts));
  texts.insert(texts.end(), std::begin(kTypedZoomTexts), std::end(kTypedZoomTexts));
  return texts;
}

// The fast result must be the literal one, byte for byte, before any timing.
bool FastEqualsLiteral() {
  for (int pageKind = 0; pageKind < kPageKinds; ++pageKind) {
    const Page& page = ThePage(pageKind);
    for (const ZoomText& zoom : AllTexts()) {
      const double f = 100.0 / zoom.percent;
      GreyReductionLayout layout;
      if (!PlanGreyReduction(page.width(), Page::kHeight, f, &layout)) return false;
      std::vector<BYTE> fast(layout.blockBytes, 0), literal(layout.blockBytes, 0);
      Build(page, f, layout, fast.data());
      BuildGreyReductionLiteral(page.header(), page.bits(), page.width(), Page::kHeight, page.stride(), f, layout,
                                literal.data(), page.white());
      if (fast != literal) {
        std::fprintf(stderr, "fast and literal reductions differ at %s%s\n", kPagePrefixes[pageKind], zoom.text);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--kernel_set=", 0) != 0) continue;
    for (auto set : {grey_reduction::KernelSet::kPortable, grey_reduction::KernelSet::kSsse3,
                     grey_reduction::KernelSet::kAvx2, grey_reduction::KernelSet::kAvx512})
      if (arg.substr(13) == grey_reduction::KernelSetName(set)) chosenSet = set;
    if (!chosenSet || *chosenSet > grey_reduction::BestKernelSet()) {
      std::fprintf(stderr, "%s: no such set on this CPU\n", argv[i]);
      return 1;
    }
    std::printf("kernel set %s\n", grey_reduction::KernelSetName(*chosenSet));
    for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
    --argc;
    break;
  }
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (int pageKind = 0; pageKind < kPageKinds; ++pageKind)
    std::printf("page %s%d x %d, %.1f%% ink\n", kPagePrefixes[pageKind], int(ThePage(pageKind).width()),
                int(Page::kHeight), 100.0 * ThePage(pageKind).InkShare());
  if (!FastEqualsLiteral()) return 1;
  std::printf("fast == literal, byte for byte, at the eight texts and the typed ones on every page\n");

  for (int pageKind = 0; pageKind < kPageKinds; ++pageKind)
    for (int kind = 0; kind < 6; ++kind) {
      if (kind >= 2 && pageKind != kA4) continue;
      for (const ZoomText& zoom : AllTexts())
        benchmark::RegisterBenchmark(Name(pageKind, kind, zoom.text).c_str(), ReduceWith, pageKind,
                                     100.0 / zoom.percent, kind)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
  RegisterSmallPage();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
