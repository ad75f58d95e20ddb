// The AVX2 kernels of the column-map factors, chosen at run time on CPUs that
// have AVX2: the same code as the SSSE3 ones (GreyReductionColumnMapBody.inc) over
// 32-byte vectors, each 16-byte half a vector of 16 reduced columns, and the
// loop of f == 1. f == 2 and f == 4 stay with SSSE3, whose loops already run
// close to the speed of memory. Every header is included before the target pragma, so that no
// inline function of theirs is built for AVX2.
#include "document/GreyReductionBlockCounts.h"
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

// f == 1: 16 source bytes become 128 pixels, 32 at a time. Both halves hold
// the 16 bytes; each half spreads two of them over its 16 lanes, and every
// lane keeps its own bit: a set bit gives 0xFF, which is grey 255.
template <bool kFlip>
void ReduceIdentityAs(const Job& job) {
  const __m256i bitOfLane = _mm256_set1_epi64x(0x0102040810204080);
  __m256i spread[4];
  for (int q = 0; q < 4; ++q) {
    const char a = char(4 * q), b = char(4 * q + 1), c = char(4 * q + 2), e = char(4 * q + 3);
    spread[q] = _mm256_setr_epi8(a, a, a, a, a, a, a, a, b, b, b, b, b, b, b, b,
                                 c, c, c, c, c, c, c, c, e, e, e, e, e, e, e, e);
  }
  [[maybe_unused]] const __m256i flip = V256::Bytes(char(job.flip));
  const std::size_t vectorBytes = std::size_t(job.sourceWidth) / 8 / 16 * 16;
  for (LONG j = job.firstRow; j < job.endRow; ++j) {
    const BYTE* row = SampleRow(job, j, 0);
    auto vectors = [&](std::size_t from, std::size_t to, BYTE* o) {
      for (std::size_t b = from; b < to; b += 16, o += 128) {
        __m256i v = V256::Span(row + b);
        if constexpr (kFlip) v = V256::Xor(v, flip);
        for (int q = 0; q < 4; ++q) {
          const __m256i lanes = _mm256_and_si256(_mm256_shuffle_epi8(v, spread[q]), bitOfLane);
          V256::Store(o + 32 * q, _mm256_cmpeq_epi8(lanes, bitOfLane));
        }
      }
    };
    auto tail = [&](std::size_t from, BYTE* o) {
      IdentityRow(row + from, o, job.sourceWidth - LONG(8 * from), 0, job.flip);
    };
    FillRow(job, job.pixels + std::size_t(j) * job.stride, vectorBytes, 8, vectors, tail);
  }
}

void ReduceIdentity(const Job& job) { job.flip ? ReduceIdentityAs<true>(job) : ReduceIdentityAs<false>(job); }

}  // namespace
}  // namespace grey_reduction

#include "document/GreyReductionColumnMapBody.inc"

namespace grey_reduction {
namespace {

// f == 2, f == 4 and d = 4 are left to the SSSE3 loops (see ChooseRoute).
// A table, not code: the loops' addresses, handed out outside the target region.
constexpr Loops kAvx2Loops = {
    ReduceIdentity,
    nullptr,
    nullptr,
    {ReduceBySelection<1, V256>, ReduceBySelection<2, V256>},
    {ReduceByPlanes<3, V256>, nullptr},
    ReduceBlockCountsAvx2,
    ReduceBlockCountsAvx2,
};

}  // namespace
}  // namespace grey_reduction

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace grey_reduction {

const Loops& Avx2Loops() { return kAvx2Loops; }

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && CpuHasSsse3();
  return has;
}

}  // namespace grey_reduction

#endif  // __x86_64__
