// Every kernel against the literal loop, byte for byte, on random pictures of
// awkward sizes with random pad bits.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/reference/LiteralReduction.h"
#include "tests/unit/reduction/ReductionFixtures.h"

namespace {

struct NamedKernel {
  const char* name;
  grey_reduction::Kernel kernel;
};

std::vector<NamedKernel> Kernels() {
  std::vector<NamedKernel> kernels = {{"portable", grey_reduction::ReducePortable}};
#if defined(__x86_64__)
  if (grey_reduction::CpuHasSsse3()) kernels.push_back({"ssse3", grey_reduction::ReduceSsse3});
  if (grey_reduction::CpuHasAvx2()) kernels.push_back({"avx2", grey_reduction::ReduceAvx2});
#endif
  return kernels;
}

// One factor per path through the kernels, and the factors users type.
struct Factor {
  const char* path;
  double f;
};
const Factor kFactors[] = {
    {"100%: f == 1, bytes spread to 8 pixels", 100.0 / 100},
    {"90%: d = 1, bytes selected by column", 100.0 / 90},
    {"85%: d = 1, bytes selected by column", 100.0 / 85},
    {"75%: d = 1, bytes selected by column", 100.0 / 75},
    {"67 typed: d = 1, bytes selected by column", 100.0 / 67},
    {"just above 1: d = 1, not the f == 1 loop", 1.0000001},
    {"widest d = 1", 1.4999999},
    {"65%: d = 2, bytes selected by column", 100.0 / 65},
    {"narrowest d = 2", 1.5},
    {"50%: f == 2, pixel pairs", 100.0 / 50},
    {"50.5 typed: d = 2, bytes selected by column", 100.0 / 50.5},
    {"just above 2: d = 2, not the f == 2 loop", 2.0000001},
    {"widest d = 2", 2.4999999},
    {"narrowest d = 3", 2.5},
    {"35%: d = 3, count planes", 100.0 / 35},
    {"33 typed: d = 3, count planes", 100.0 / 33},
    {"3 exactly: d = 3, count planes", 3.0},
    {"widest d = 3", 3.4999999},
    {"narrowest d = 4", 3.5},
    {"25%: f == 4, nibbles", 100.0 / 25},
    {"d = 4 without f == 4: count planes", 3.7},
    {"widest d = 4", 4.4999999},
    {"d = 5: past the vector kernels", 4.6},
    {"7.3 typed: d = 7", 7.3},
    {"d = 15: increment 1", 15.0},
    {"d = 16: increment 0, nothing read", 15.6},
    {"100 typed: increment 0", 100.0},
    {"1e6 typed: no pixels", 1e6},
    {"0 typed: +infinity, no pixels", std::numeric_limits<double>::infinity()},
};

struct Size {
  LONG width;
  LONG height;
};
// Odd sizes put blocks across the last row and column; 18000 wide needs more
// than one strip of column tables at every factor.
const Size kSizes[] = {{1, 1},   {7, 3},     {8, 2},    {33, 17},  {257, 129}, {1000, 3},
                       {3, 1000}, {130, 67}, {255, 31}, {18000, 5}};

TEST(KernelsMatchLiteral, EveryFactorEverySizeEveryKernel) {
  std::uint32_t seed = 1;
  for (const Size& size : kSizes) {
    const Source source = Source::Random(size.width, size.height, seed++);
    for (const Factor& factor : kFactors) {
      GreyReductionLayout layout{};
      ASSERT_TRUE(PlanGreyReduction(size.width, size.height, factor.f, &layout));
      Reduced literal(layout);
      BuildGreyReductionLiteral(source.header, source.data(), source.width, source.height, source.stride, factor.f,
                                layout, literal.block());
      for (const NamedKernel& kernel : Kernels()) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", " + factor.path + ", " +
                     kernel.name);
        const Reduced fast = Reduce(source, factor.f, kernel.kernel);
        EXPECT_TRUE(fast.GuardIntact());
        EXPECT_TRUE(fast.Block() == literal.Block());
      }
    }
  }
}

// Every row length up to 50 bytes, so that each vector loop and each table of
// 16-byte loads meets the end of the last row at every offset (the source
// buffer ends right after the last row's pixel bytes).
TEST(KernelsMatchLiteral, EveryWidthUpTo400) {
  for (LONG width = 1; width <= 400; ++width) {
    const Source source = Source::Random(width, 3, std::uint32_t(width));
    for (const Factor& factor : kFactors) {
      GreyReductionLayout layout{};
      ASSERT_TRUE(PlanGreyReduction(width, 3, factor.f, &layout));
      Reduced literal(layout);
      BuildGreyReductionLiteral(source.header, source.data(), width, 3, source.stride, factor.f, layout,
                                literal.block());
      for (const NamedKernel& kernel : Kernels()) {
        const Reduced fast = Reduce(source, factor.f, kernel.kernel);
        ASSERT_TRUE(fast.GuardIntact() && fast.Block() == literal.Block())
            << width << " x 3, " << factor.path << ", " << kernel.name;
      }
    }
  }
}

// The kernel BuildGreyReduction picks is one of those above; this holds the
// choice itself to the literal loop on a page-like picture at the eight texts.
TEST(KernelsMatchLiteral, ChosenKernelAtTheZoomTexts) {
  const Source source = Source::Random(1237, 421, 99, 0.9);
  for (const ZoomText& zoom : kZoomTexts) {
    SCOPED_TRACE(zoom.text);
    const double f = 100.0 / zoom.percent;
    const Reduced fast = Reduce(source, f);
    Reduced literal(fast.layout);
    BuildGreyReductionLiteral(source.header, source.data(), source.width, source.height, source.stride, f,
                              fast.layout, literal.block());
    EXPECT_TRUE(fast.GuardIntact());
    EXPECT_TRUE(fast.Block() == literal.Block());
  }
}

}  // namespace
