// The loops of the block sides from 5 on (typed zooms of about 22 % and below):
// the d sample rows of a reduced row are added bit by bit into count planes,
// bit x of plane p being bit p of the number of set pixels in column x, and
// each block's count is then the popcounts of its d columns of every plane,
// weighted by 2^p. One body of code (GreyReductionBlockCountsBody.inc) serves
// the portable, SSSE3, AVX2 and AVX-512 sets; the AVX-512 set also counts the
// blocks of sides up to 64 in vectors. Each is only to be run where its set
// may be.
#pragma once

#include <cstdint>

#include "document/GreyReductionLoopKit.h"
#include "document/GreyReductionRoute.h"

namespace grey_reduction {

// The widest block side these loops count in planes (the sets' tables name
// it); wider ones are left to the portable loop of wide blocks (below 0.025 %).
constexpr std::int64_t kWidestPlaneSide = 4095;

// loop where the CPU has POPCNT, else the portable loop of the job's side.
inline void ReduceWherePopcount(const Job& job, Loop loop) {
  static const bool popcount = __builtin_cpu_supports("popcnt");
  (popcount ? loop : ChooseRoute(job.side, false, KernelSet::kPortable).loop)(job);
}

#if defined(__x86_64__)
// Any d from 5 on; the SSSE3 and AVX2 loops count with POPCNT and leave the
// job to the portable loops on a CPU without it.
void ReduceBlockCountsSsse3(const Job& job);
void ReduceBlockCountsAvx2(const Job& job);
void ReduceBlockCountsAvx512(const Job& job);
#endif

}  // namespace grey_reduction
