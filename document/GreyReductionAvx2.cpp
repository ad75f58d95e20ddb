// The AVX2 set of loops, chosen at run time on CPUs that have AVX2: the loops
// it shares with the SSSE3 set (GreyReductionVectorLoops.inc) over 32-byte
// vectors, each 16-byte half a vector of 16 reduced columns, and its table.
#include "document/GreyReductionLoopKit.h"
#include "document/GreyReductionSets.h"
#include "document/GreyReductionTarget.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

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

#endif  // __x86_64__
