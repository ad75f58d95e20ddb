// Source pictures and reduced blocks for the reduction tests. A source holds
// exactly the bytes the kernels may read: H − 1 whole rows and, for the last
// row, only its (W + 7) / 8 pixel bytes, so under AddressSanitizer a read past
// them is caught. A reduced block carries a guard tail that must stay intact.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/reference/LiteralReduction.h"
#include "document/GreyReduction.h"
#include "document/GreyReductionKnobs.h"
#include "document/GreyReductionRoute.h"
#include "framework/win32/WinTypes.h"
#include "support/ZoomTexts.h"

// The sets of loops this CPU runs, narrowest first.
inline std::vector<grey_reduction::KernelSet> KernelSets() {
  using grey_reduction::KernelSet;
  std::vector<KernelSet> sets = {KernelSet::kPortable};
  for (KernelSet set : {KernelSet::kSsse3, KernelSet::kAvx2, KernelSet::kAvx512})
    if (grey_reduction::BestKernelSet() >= set) sets.push_back(set);
  return sets;
}

struct Source {
  LONG width = 0;
  LONG height = 0;
  DWORD stride = 0;
  std::vector<BYTE> bits;
  BYTE header[40] = {};

  static Source Blank(LONG width, LONG height) {
    Source s;
    s.width = width;
    s.height = height;
    s.stride = DWORD((std::uint64_t(width) + 31) / 32 * 4);
    const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
    s.bits.assign(height > 0 ? std::size_t(height - 1) * s.stride + rowBytes : 0, 0);
    BITMAPINFOHEADER h = {40, width, height, 1, 1, BI_RGB, 0, 3780, 3780, 2, 0};
    WriteField(s.header, h);
    return s;
  }
  // Every bit random, pad bits included; density is the share of set bits.
  static Source Random(LONG width, LONG height, std::uint32_t seed, double density = 0.5) {
    Source s = Blank(width, height);
    std::mt19937 random(seed);
    std::bernoulli_distribution bit(density);
    for (BYTE& b : s.bits)
      for (int m = 0; m < 8; ++m) b = BYTE((b << 1) | (bit(random) ? 1 : 0));
    return s;
  }
  // Every pixel set; pad bits clear, so a kernel that counted them would
  // darken the edges.
  static Source White(LONG width, LONG height) {
    Source s = Blank(width, height);
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) s.Set(x, y);
    return s;
  }

  void Set(LONG x, LONG y) { bits[std::size_t(y) * stride + std::size_t(x) / 8] |= BYTE(0x80u >> (x % 8)); }
  const BYTE* data() const { return bits.empty() ? nullptr : bits.data(); }
};

// A zero-filled block of layout.blockBytes bytes followed by a guard tail.
struct Reduced {
  static constexpr std::size_t kGuard = 64;
  static constexpr BYTE kGuardByte = 0xA5;
  GreyReductionLayout layout{};
  std::vector<BYTE> bytes;
  // The path the reduction took (when made with a given set of loops).
  grey_reduction::Path path = grey_reduction::Path::kNothingToFill;

  explicit Reduced(const GreyReductionLayout& l) : layout(l), bytes(l.blockBytes + kGuard, 0) {
    for (std::size_t i = 0; i < kGuard; ++i) bytes[l.blockBytes + i] = kGuardByte;
  }
  BYTE* block() { return bytes.data(); }
  bool GuardIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i)
      if (bytes[layout.blockBytes + i] != kGuardByte) return false;
    return true;
  }
  // The block without its guard.
  std::vector<BYTE> Block() const { return {bytes.begin(), bytes.begin() + std::ptrdiff_t(layout.blockBytes)}; }
  BYTE Pixel(LONG j, LONG k) const { return bytes[kGreyReductionPixelOffset + std::size_t(j) * layout.stride + k]; }
};

// What a block handed to the build holds where it need not be zero.
constexpr BYTE kDirtyByte = 0xCD;

// Plans and builds the reduction of source by f with the given set of loops
// (none: the widest this CPU runs, as BuildGreyReduction does). Fails the test
// and returns an empty reduction when the plan is refused.
inline Reduced Reduce(const Source& s, double f, std::optional<grey_reduction::KernelSet> set = std::nullopt,
                      WhitePixels white = WhitePixels::kSetBits) {
  GreyReductionLayout layout{};
  if (!PlanGreyReduction(s.width, s.height, f, &layout)) {
    ADD_FAILURE() << "PlanGreyReduction refused " << s.width << " x " << s.height << " at " << f;
    return Reduced(GreyReductionLayout{});
  }
  Reduced r(layout);
  // Every reduction here zeroes its rows ahead of its loop unless it is
  // streamed, and its block is handed over dirty, as a reused one may be: a
  // byte the build leaves unwritten then differs from the literal loop's,
  // which gets a zero-filled block.
  const std::uint64_t zeroAheadBefore = grey_reduction::SetZeroAheadBytes(0);
  if (!GreyReductionNeedsZeroedBlock(layout)) std::fill_n(r.bytes.begin(), layout.blockBytes, kDirtyByte);
  if (set)
    r.path = grey_reduction::BuildWithKernelSet(s.header, s.data(), s.width, s.height, s.stride, f, layout,
                                                r.block(), white, *set)
                 .path;
  else
    BuildGreyReduction(s.header, s.data(), s.width, s.height, s.stride, f, layout, r.block(), white);
  grey_reduction::SetZeroAheadBytes(zeroAheadBefore);
  return r;
}

// The reduction of source by f as the literal loop makes it.
inline Reduced ReduceLiterally(const Source& s, double f, WhitePixels white = WhitePixels::kSetBits) {
  GreyReductionLayout layout{};
  if (!PlanGreyReduction(s.width, s.height, f, &layout)) {
    ADD_FAILURE() << "PlanGreyReduction refused " << s.width << " x " << s.height << " at " << f;
    return Reduced(GreyReductionLayout{});
  }
  Reduced r(layout);
  BuildGreyReductionLiteral(s.header, s.data(), s.width, s.height, s.stride, f, layout, r.block(), white);
  return r;
}

// Success when found is expected byte for byte and its guard is intact; else
// where they first differ: the reduced row and column of a pixel byte (row 0
// is the first stored), or the header or grey-table byte.
inline ::testing::AssertionResult SameBlock(const Reduced& found, const Reduced& expected) {
  if (!found.GuardIntact()) return ::testing::AssertionFailure() << "written past the block's end";
  const std::vector<BYTE> a = found.Block(), b = expected.Block();
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << "block of " << a.size() << " bytes, expected " << b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    if (i < 40) {
      failure << "header byte " << i;
    } else if (i < kGreyReductionPixelOffset) {
      failure << "grey table byte " << i - 40;
    } else {
      const std::size_t at = i - kGreyReductionPixelOffset;
      failure << "row " << at / expected.layout.stride << ", column " << at % expected.layout.stride;
    }
    return failure << ": expected " << int(b[i]) << ", found " << int(a[i]);
  }
  return ::testing::AssertionSuccess();
}
