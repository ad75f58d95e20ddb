// For the tests and the benches: the reduction with a chosen set of loops,
// and the thresholds of the bands and of streaming, set lower than a user's
// pictures ever need so that small pictures take those ways too.
#pragma once

#include <cstdint>

#include "document/GreyReduction.h"
#include "document/GreyReductionRoute.h"
#include "framework/win32/WinTypes.h"

namespace grey_reduction {

// BuildGreyReduction with the loops of the given set (at most the widest this
// CPU runs) instead of the widest, so that the tests can hold every set against
// the literal loop. Gives the route it took: kNothingToFill when it filled no
// pixel, also when it left the block alone.
Route BuildWithKernelSet(const BYTE* sourceHeader40, const BYTE* sourceBits, LONG W, LONG H, DWORD sourceStride,
                         double f, const GreyReductionLayout& layout, BYTE* block, WhitePixels white,
                         KernelSet set);

// Source pixels above which bands are used, the most threads to use (0: one
// per hardware thread) and the fewest rows a band may have; gives the values
// before.
struct Threading {
  std::uint64_t thresholdPixels;
  unsigned maxThreads;
  LONG leastRowsPerBand;
};
Threading SetThreading(Threading threading);

// Reduced pixel bytes from which a job is streamed (64 MiB by default, see
// GreyReductionBands.cpp). Gives the value before.
std::uint64_t SetStreamedBytes(std::uint64_t bytes);

// Reduced pixel bytes from which a job not streamed zeroes its own rows ahead
// of its loop (4 MiB by default, see GreyReductionBands.cpp). Gives the value
// before.
std::uint64_t SetZeroAheadBytes(std::uint64_t bytes);

}  // namespace grey_reduction
