// The AVX-512 set of loops, chosen at run time on CPUs that have the byte
// permutes (VBMI) and the bit selection of BITALG besides F, BW and VL: the
// loops that select samples (GreyReductionAvx512Selection.inc) and those that
// count them bit by bit (GreyReductionAvx512Counts.inc), compiled here for
// AVX-512, the count-plane loop of the block sides from 5 on
// (GreyReductionAvx512BlockCounts.inc), and the set's table.
#include "document/GreyReductionBlockCounts.h"
#include "document/GreyReductionLoopKit.h"
#include "document/GreyReductionSets.h"
#include "document/GreyReductionTarget.h"

#if defined(__x86_64__)

// g++ 12's AVX-512 intrinsics pass a self-initialised "undefined" vector as the
// merge source of their unmasked forms and then warn that it may be used
// uninitialised; the instructions they stand for merge nothing.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

GREY_REDUCTION_TARGET_BEGIN("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512bitalg")

#include "document/GreyReductionAvx512Selection.inc"
#include "document/GreyReductionAvx512Counts.inc"

namespace grey_reduction {
namespace {

// A table, not code: the loops' addresses, handed out outside the target region.
// f == 1 is left to the AVX2 loop. f == 4 is a d = 4 count of planes whose
// blocks start on multiples of 4.
constexpr LoopRow kAvx512Loops[] = {
    {Path::kPixelPairs, 2, 2, ReducePixelPairs512},
    {Path::kNibbles, 4, 4, ReduceByPlanes512<4>},
    {Path::kSelectBytes, 1, 1, ReduceBySelection512<1>},
    {Path::kSelectBytes, 2, 2, ReduceBySelection512<2>},
    {Path::kCountPlanes, 3, 3, ReduceByPlanes512<3>},
    {Path::kCountPlanes, 4, 4, ReduceByPlanes512<4>},
    {Path::kColumnCounts, 5, 255, ReduceBlockCountsAvx512},
    {Path::kWideBlocks, 256, kWidestPlaneSide, ReduceBlockCountsAvx512},
};

}  // namespace
}  // namespace grey_reduction

GREY_REDUCTION_TARGET_END

// The count-plane loop of the block sides from 5 on, in a region of its own:
// it counts the widest blocks with POPCNT, which the set's other loops do not
// need.
GREY_REDUCTION_TARGET_BEGIN("avx2,popcnt,avx512f,avx512bw,avx512vl,avx512vbmi,avx512bitalg")

#include "document/GreyReductionAvx512BlockCounts.inc"

GREY_REDUCTION_TARGET_END

namespace grey_reduction {

void ReduceBlockCountsAvx512(const Job& job) { ReduceBlockCounts(job); }

LoopTable Avx512Loops() { return kAvx512Loops; }

bool CpuHasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                          __builtin_cpu_supports("avx512bitalg") && CpuHasAvx2();
  return has;
}

}  // namespace grey_reduction

#endif  // __x86_64__
