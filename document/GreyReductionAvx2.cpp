// The AVX2 kernels of the column-map factors, chosen at run time on CPUs that
// have AVX2: the same code as the SSSE3 ones (GreyReductionColumnMap.h) over
// 32-byte vectors, each 16-byte half a vector of 16 reduced columns. The
// whole-number factors stay with SSSE3, whose loops already run at the speed
// of memory. Every header is included before the target pragma, so that no
// inline function of theirs is built for AVX2.
#include "document/GreyReductionKernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace grey_reduction {
namespace {

struct V256 {
  using T = __m256i;
  static constexpr int kBytes = 32;
  static T Zero() { return _mm256_setzero_si256(); }
  static T Bytes(char c) { return _mm256_set1_epi8(c); }
  static T Words(short w) { return _mm256_set1_epi16(w); }
  static T Load(const BYTE* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
  static T Span(const BYTE* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static T Table(const BYTE* p) {
    T v = _mm256_load_si256(reinterpret_cast<const T*>(p));
    asm("" : "+x"(v));  // in a register: reloading it at every use costs more
    return v;
  }
  static T Shuffle(T bytes, T index) { return _mm256_shuffle_epi8(bytes, index); }
  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
  static T AddBytes(T a, T b) { return _mm256_add_epi8(a, b); }
  static T EqualBytes(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
  static T MultiplyWords(T a, T b) { return _mm256_mullo_epi16(a, b); }
  template <int n>
  static T ShiftWordsRight(T a) { return _mm256_srli_epi16(a, n); }
  static T PackWords(T low, T high) { return _mm256_packus_epi16(low, high); }
  static void Store(BYTE* p, T v) { _mm256_storeu_si256(reinterpret_cast<T*>(p), v); }
};

}  // namespace
}  // namespace grey_reduction

#include "document/GreyReductionColumnMap.h"

namespace grey_reduction {

void ReduceAvx2(const Job& job) {
  const double f = job.factor;
  if (f == 1.0 || f == 2.0 || f == 4.0)
    ReduceSsse3(job);
  else if (job.side == 1)
    ReduceBySelection<1, V256>(job);
  else if (job.side == 2)
    ReduceBySelection<2, V256>(job);
  else if (job.side == 3)
    ReduceByPlanes<3, V256>(job);
  else
    ReduceSsse3(job);  // d = 4 spans one vector of 16, d ≥ 5 goes the portable way
}

}  // namespace grey_reduction

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace grey_reduction {

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && CpuHasSsse3();
  return has;
}

}  // namespace grey_reduction

#endif  // __x86_64__
