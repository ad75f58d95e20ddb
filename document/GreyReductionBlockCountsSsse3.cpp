// The count-plane loop of the block sides from 5 on for CPUs with SSSE3 and
// POPCNT: 16-byte vectors add the rows, POPCNT counts the blocks. Every header
// is included before the target pragma, so that no inline function of theirs
// is built for these instructions.
#include "document/GreyReductionBlockCounts.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3,popcnt")
#endif

namespace grey_reduction {
namespace {

struct V128 {
  using T = __m128i;
  static constexpr std::size_t kBytes = 16;
  static T Zero() { return _mm_setzero_si128(); }
  static T Load(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
  static T LoadPart(const BYTE* p, std::size_t n) {
    alignas(16) BYTE bytes[kBytes] = {};
    std::memcpy(bytes, p, n);
    return _mm_load_si128(reinterpret_cast<const T*>(bytes));
  }
  static void Store(BYTE* p, T v) { _mm_storeu_si128(reinterpret_cast<T*>(p), v); }
  static void FullAdd(T a, T b, T c, T& sum, T& carry) {
    const T ab = _mm_xor_si128(a, b);
    sum = _mm_xor_si128(ab, c);
    carry = _mm_or_si128(_mm_and_si128(a, b), _mm_and_si128(ab, c));
  }
  static void HalfAdd(T a, T b, T& sum, T& carry) {
    sum = _mm_xor_si128(a, b);
    carry = _mm_and_si128(a, b);
  }
};

}  // namespace
}  // namespace grey_reduction

#include "document/GreyReductionBlockCountsBody.inc"

namespace grey_reduction {
namespace {

void ReduceBlockCountsWithPopcount(const Job& job) {
  WordBlocks blocks(job);
  ReduceByBlockCounts<V128>(job, blocks);
}

}  // namespace
}  // namespace grey_reduction

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace grey_reduction {

void ReduceBlockCountsSsse3(const Job& job) {
  static const bool popcount = __builtin_cpu_supports("popcnt");
  if (job.side > kWidestPlaneSide || !popcount) {
    (job.side > 255 ? PortableLoops().wideBlocks : PortableLoops().columnCounts)(job);
    return;
  }
  ReduceBlockCountsWithPopcount(job);
}

}  // namespace grey_reduction

#endif  // __x86_64__
