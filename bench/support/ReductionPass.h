// What the reduction benches time once per iteration: ReduceImage's work on
// its blocks, with the loop that fills the reduced block given by the caller.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "document/GreyReduction.h"
#include "framework/win32/GlobalMemory.h"

namespace bench_support {

// The movable block a pass allocates.
enum class PassBlock {
  kZeroFilled,     // zero-filled by the memory layer
  kAsReduceImage,  // as ReduceImage allocates it: zero-filled only where the
                   // build does not zero its rows itself
  kUncleared,      // not cleared: whatever a reused block held
};

// Plan, allocate a movable block of the given kind, lock, fill(layout,
// block), unlock, free, once per iteration of the state. A refused plan or a
// failed allocation ends the benchmark with that reason.
template <class Fill>
void TimeReductionPasses(benchmark::State& state, LONG width, LONG height, double f, PassBlock kind, Fill fill) {
  for (auto _ : state) {
    GreyReductionLayout layout;
    if (!PlanGreyReduction(width, height, f, &layout)) {
      state.SkipWithError("refused");
      break;
    }
    const bool zeroFilled =
        kind == PassBlock::kZeroFilled || (kind == PassBlock::kAsReduceImage && GreyReductionNeedsZeroedBlock(layout));
    HGLOBAL hBlock = GlobalAlloc(zeroFilled ? GMEM_MOVEABLE | GMEM_ZEROINIT : GMEM_MOVEABLE, layout.blockBytes);
    BYTE* block = static_cast<BYTE*>(GlobalLock(hBlock));
    if (!block) {
      state.SkipWithError("no memory");
      break;
    }
    fill(layout, block);
    benchmark::DoNotOptimize(block);
    benchmark::ClobberMemory();
    GlobalUnlock(hBlock);
    GlobalFree(hBlock);
  }
}

// Every source byte read once: the sum of its words.
inline std::uint64_t ReadOnce(const BYTE* source, std::size_t sourceBytes) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i + 8 <= sourceBytes; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, source + i, 8);
    sum += word;
  }
  return sum;
}

// The traffic twin's fill: the least any reduction must do, reading every
// source byte once and writing the whole block once.
inline void ReadOnceAndFill(const BYTE* source, std::size_t sourceBytes, BYTE* block, std::size_t blockBytes) {
  std::memset(block, int(ReadOnce(source, sourceBytes) | 1) & 0xFF, blockBytes);
}

// The row twin's fill: every source byte read once, then the reduced rows
// written one after another, each with a memset of its own, as a loop that
// makes its rows one at a time writes them, but with no arithmetic: what
// filling the block row by row costs against one fill of the whole block.
inline void ReadOnceAndFillRows(const BYTE* source, std::size_t sourceBytes, BYTE* block,
                                const GreyReductionLayout& layout) {
  const int value = int(ReadOnce(source, sourceBytes) | 1) & 0xFF;
  std::memset(block, 0, kGreyReductionPixelOffset);
  for (LONG j = 0; j < layout.height; ++j)
    std::memset(block + kGreyReductionPixelOffset + std::size_t(j) * layout.stride, value, std::size_t(layout.width));
}

}  // namespace bench_support
