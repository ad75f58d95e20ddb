// The AVX2 set of loops, chosen at run time on CPUs that have AVX2: the loops
// it shares with the SSSE3 set (GreyReductionVectorLoops.inc) over 32-byte
// vectors, each 16-byte half a vector of 16 reduced columns, and its table.
#include "document/GreyReductionBlockCounts.h"
#include "document/GreyReductionLoopKit.h"
#include "document/GreyReductionSets.h"
#include "document/GreyReductionTarget.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

GREY_REDUCTION_TARGET_BEGIN("avx2")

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
  // For the count-plane loop of the block sides from 5 on.
  static T LoadPart(const BYTE* p, std::size_t n) {
    alignas(32) BYTE bytes[kBytes] = {};
    std::memcpy(bytes, p, n);
    return _mm256_load_si256(reinterpret_cast<const T*>(bytes));
  }
  static void FullAdd(T a, T b, T c, T& sum, T& carry) {
    const T ab = Xor(a, b);
    sum = Xor(ab, c);
    carry = Or(And(a, b), And(ab, c));
  }
  static void HalfAdd(T a, T b, T& sum, T& carry) {
    sum = Xor(a, b);
    carry = And(a, b);
  }
  static constexpr std::size_t kWindows = 2;
  template <class Group>
  static T Tables(const Group* const* t, const BYTE (Group::*table)[16]) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(t[1]->*table),
                               reinterpret_cast<const __m128i*>(t[0]->*table));
  }
  static T Table16(const BYTE* p) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static T Window(const BYTE* plane, const std::size_t* bases) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(plane + bases[1]),
                               reinterpret_cast<const __m128i*>(plane + bases[0]));
  }
  static T AddWords(T a, T b) { return _mm256_add_epi16(a, b); }
  static T SubWords(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T ShiftWordsRightBy(T v, int n) { return _mm256_srl_epi16(v, _mm_cvtsi32_si128(n)); }
  static T SumBytePairs(T v, T ones) { return _mm256_maddubs_epi16(v, ones); }
  static T MultiplyHighWords(T a, T b) { return _mm256_mulhi_epu16(a, b); }
  // The low 8 bytes of each window, one after the other.
  static void StoreLow8(BYTE* p, T v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(_mm256_permute4x64_epi64(v, 0x08)));
  }
};

}  // namespace
}  // namespace grey_reduction

#include "document/GreyReductionVectorLoops.inc"

namespace grey_reduction {
namespace {

// A table, not code: the loops' addresses, handed out outside the target region.
// f == 2 and f == 4 are left to the SSSE3 loops, which run close to the speed
// of memory, and so is d = 4, whose spans fill one vector of 16.
constexpr LoopRow kAvx2Loops[] = {
    {Path::kSpreadBytes, 1, 1, ReduceIdentity<V256>},
    {Path::kSelectBytes, 1, 1, ReduceBySelection<1, V256>},
    {Path::kSelectBytes, 2, 2, ReduceBySelection<2, V256>},
    {Path::kCountPlanes, 3, 3, ReduceByPlanes<3, V256>},
    {Path::kColumnCounts, 5, 255, ReduceBlockCountsAvx2},
    {Path::kWideBlocks, 256, kWidestPlaneSide, ReduceBlockCountsAvx2},
};

}  // namespace
}  // namespace grey_reduction

GREY_REDUCTION_TARGET_END

namespace grey_reduction {

LoopTable Avx2Loops() { return kAvx2Loops; }

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && CpuHasSsse3();
  return has;
}

}  // namespace grey_reduction

// The count-plane loop of the block sides from 5 on, in a region of its own:
// it counts with POPCNT, which the set's other loops do not need.
GREY_REDUCTION_TARGET_BEGIN("avx2,popcnt")

#include "document/GreyReductionBlockCountsBody.inc"

namespace grey_reduction {
namespace {

void ReduceBlockCountsWithPopcount(const Job& job) { ReduceByShuffledOrWordBlocks<V256>(job); }

}  // namespace
}  // namespace grey_reduction

GREY_REDUCTION_TARGET_END

namespace grey_reduction {

void ReduceBlockCountsAvx2(const Job& job) { ReduceWherePopcount(job, ReduceBlockCountsWithPopcount); }

}  // namespace grey_reduction

#endif  // __x86_64__
