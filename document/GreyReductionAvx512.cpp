// The AVX-512 kernels, chosen at run time on CPUs that have the byte permutes
// (VBMI) and the bit selection of BITALG besides F, BW and VL. Paths without a
// loop here run the AVX2 ones. Every header is included before the target
// pragma, so that no inline function of theirs is built for AVX-512.
#include "document/GreyReductionKernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512bitalg"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512bitalg")
#endif

namespace grey_reduction {
namespace {

// A table, not code: the loops' addresses, handed out outside the target region.
constexpr Loops kAvx512Loops = {
    nullptr,
    ReducePixelPairsAvx512,
    nullptr,
    {nullptr, nullptr},
    {ReduceCountPlanes3Avx512, ReduceCountPlanes4Avx512},
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace grey_reduction

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace grey_reduction {

const Loops& Avx512Loops() { return kAvx512Loops; }

bool CpuHasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                          __builtin_cpu_supports("avx512bitalg") && CpuHasAvx2();
  return has;
}

}  // namespace grey_reduction

#endif  // __x86_64__
