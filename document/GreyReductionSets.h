// The table of loops of each set, and whether this CPU runs the set: defined
// by the set's own file, read by the route alone. A loop is added to a set by
// a row in the set's table; the route then finds it for its path and sides.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "document/GreyReductionLoopKit.h"
#include "document/GreyReductionRoute.h"

namespace grey_reduction {

// The widest block side there is, for a row that serves every side from some on.
constexpr std::int64_t kAnySide = std::numeric_limits<std::int64_t>::max();

// A loop of a set: the path it fills, for block sides fewestSide … mostSide.
// A path or a side that no row of a set names is left to the next narrower
// set; the portable set has a row for every path it is given.
struct LoopRow {
  Path path;
  std::int64_t fewestSide;
  std::int64_t mostSide;
  Loop loop;
};
using LoopTable = std::span<const LoopRow>;

LoopTable PortableLoops();
#if defined(__x86_64__)
// Only to be run when the CPU has SSSE3 (PSHUFB), AVX2, respectively the
// AVX-512 of byte permutes and bit selection (F, BW, VL, VBMI and BITALG).
LoopTable Ssse3Loops();
LoopTable Avx2Loops();
LoopTable Avx512Loops();
bool CpuHasSsse3();
bool CpuHasAvx2();
bool CpuHasAvx512();
#endif

}  // namespace grey_reduction
