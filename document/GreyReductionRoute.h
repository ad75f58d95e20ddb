// The one place that chooses the loop of a reduction: ChooseRoute picks the
// path for a block side and the loop that runs it from the widest set of loops
// that may be used and has one. Read by GreyReduction.cpp, and by the tests,
// which check the path and the set each named factor takes.
#pragma once

#include <cstdint>

#include "document/GreyReductionLoopKit.h"

namespace grey_reduction {

// The ways a reduction is filled. Whole-number factors have loops of their own
// only when f is exactly d: then every block starts on a multiple of d.
enum class Path {
  kNothingToFill,  // no pixels
  kSpreadBytes,    // f == 1: each source byte spread to 8 pixels
  kPixelPairs,     // f == 2: pixel pairs of two rows
  kNibbles,        // f == 4: nibbles of four rows
  kSelectBytes,    // d = 1 or 2 otherwise: the bytes of each column selected (PSHUFB)
  kCountPlanes,    // d = 3 or 4 otherwise: bit planes of the column counts
  kColumnCounts,   // any other d up to 255: a count per source column, d neighbours summed
  kWideBlocks,     // d ≥ 256: each block's rows counted a word at a time
};
const char* PathName(Path path);

// The sets of loops, each needing what the one before it needs: a portable set
// for any CPU and, on x86-64, SSSE3, AVX2 and AVX-512 sets.
enum class KernelSet { kPortable, kSsse3, kAvx2, kAvx512 };
const char* KernelSetName(KernelSet set);
// The widest set this CPU runs.
KernelSet BestKernelSet();

// What runs for a factor: the path, and the loop of that path from the widest
// set (not wider than the one asked for) that has one.
struct Route {
  Path path;
  KernelSet loopSet;  // the set whose loop runs it
  Loop loop;          // null for kNothingToFill
};

// THE choice of a loop: from the block side d (0 when there are no pixels),
// whether f is exactly d, and the widest set that may be used.
Route ChooseRoute(std::int64_t side, bool wholeFactor, KernelSet available);

}  // namespace grey_reduction
