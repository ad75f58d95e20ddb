// The count-plane loop of the block sides from 5 on for the AVX-512 set:
// 64-byte vectors add the rows (VPTERNLOG makes a full add two instructions),
// and blocks of up to 64 columns are counted a vector of them at a time. A
// block is a lane of L bytes (L = 1, 2, 4, 8 for sides up to 8, 16, 32, 64):
// VPERMT2B brings into the lane the L plane bytes from the block's first
// column on and, in a second vector, the L bytes after those; masked to the
// block's columns, the two hold no column at the same bit (the block is at
// most 8 L columns wide), so their OR has as many set bits as the block has
// in that plane, which VPOPCNT counts. Σ 2^p of the planes' counts is the
// block's count, made a grey by a table (L = 1) or by a float division, exact
// for every count below 2^24. Every header is included before the target
// region, so that no inline function of theirs is built for AVX-512.
#include "document/GreyReductionBlockCounts.h"
#include "document/GreyReductionLoopKit.h"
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

GREY_REDUCTION_TARGET_BEGIN("avx2,popcnt,avx512f,avx512bw,avx512vl,avx512vbmi,avx512bitalg")

namespace grey_reduction {
namespace {

// Lanes 0 … n − 1 of 64.
inline __mmask64 FirstBytes(std::size_t n) { return n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1; }

struct V512 {
  using T = __m512i;
  static constexpr std::size_t kBytes = 64;
  static T Zero() { return _mm512_setzero_si512(); }
  static T Load(const BYTE* p) { return _mm512_loadu_si512(reinterpret_cast<const void*>(p)); }
  static T LoadPart(const BYTE* p, std::size_t n) { return _mm512_maskz_loadu_epi8(FirstBytes(n), p); }
  static void Store(BYTE* p, T v) { _mm512_storeu_si512(reinterpret_cast<void*>(p), v); }
  static void FullAdd(T a, T b, T c, T& sum, T& carry) {
    sum = _mm512_ternarylogic_epi64(a, b, c, 0x96);
    carry = _mm512_ternarylogic_epi64(a, b, c, 0xE8);
  }
  static void HalfAdd(T a, T b, T& sum, T& carry) {
    sum = _mm512_xor_si512(a, b);
    carry = _mm512_and_si512(a, b);
  }
};

}  // namespace
}  // namespace grey_reduction

#include "document/GreyReductionBlockCountsBody.inc"

namespace grey_reduction {
namespace {

// Blocks of at most 8 L columns, 64 / L of them a vector.
template <int L>
class LaneBlocks {
 public:
  static constexpr int kLanes = 64 / L;

  explicit LaneBlocks(const Job& job)
      : clear_(job.flip != 0), samples_(int(job.side * job.side)), half_(samples_ / 2) {
    if constexpr (L == 1) {
      alignas(64) BYTE grey[128] = {};
      for (int n = 0; n <= samples_; ++n) grey[n] = BYTE(GreyOfCount(unsigned(clear_ ? samples_ - n : n), job.side));
      greyLow_ = _mm512_load_si512(grey);
      greyHigh_ = _mm512_load_si512(grey + 64);
    }
  }

  void Prepare(const std::int64_t* origin, LONG columns, int d) {
    groups_ = (columns + kLanes - 1) / kLanes;
    oneVector_ = true;
    for (LONG g = 0; g < groups_; ++g) {
      Group& t = groups_of_[g];
      std::memset(&t, 0, sizeof t);
      t.base = std::uint32_t(origin[g * kLanes] >> 3);
      for (int lane = 0; lane < kLanes && g * kLanes + lane < columns; ++lane) {
        const std::int64_t x = origin[g * kLanes + lane];
        const int from = int(x & 7);
        const int at = int((x >> 3) - t.base);
        assert(at + 2 * L <= 128);
        oneVector_ = oneVector_ && at + 2 * L <= 64;
        for (int e = 0; e < L; ++e) {
          t.first[L * lane + e] = BYTE(at + e);
          t.second[L * lane + e] = BYTE(at + L + e);
          t.firstMask[L * lane + e] = WindowByteMask(e, from, from + d);
          t.secondMask[L * lane + e] = WindowByteMask(L + e, from, from + d);
        }
      }
    }
  }

  void Count(const CountPlanes& planes, int count, LONG columns, BYTE* out) const {
    if (oneVector_)
      CountIn<true>(planes, count, columns, out);
    else
      CountIn<false>(planes, count, columns, out);
  }

 private:
  struct Group {
    alignas(64) BYTE first[64];  // VPERMT2B indexes of each lane's L bytes, and of the L after
    alignas(64) BYTE second[64];
    alignas(64) BYTE firstMask[64];  // the block's columns in them
    alignas(64) BYTE secondMask[64];
    std::uint32_t base;  // the plane byte index 0 stands for
  };

  // kOneVector: every group's bytes lie in the 64 from its base, so one load
  // and VPERMB serve.
  template <bool kOneVector>
  void CountIn(const CountPlanes& planes, int count, LONG columns, BYTE* out) const {
    for (LONG g = 0; g < groups_; ++g) {
      const Group& t = groups_of_[g];
      const __m512i first = _mm512_load_si512(t.first), second = _mm512_load_si512(t.second);
      const __m512i firstMask = _mm512_load_si512(t.firstMask), secondMask = _mm512_load_si512(t.secondMask);
      auto setBits = [&](int q) {
        const BYTE* plane = planes.value[q] + t.base;
        __m512i a, b;
        if constexpr (kOneVector) {
          const __m512i bytes = _mm512_loadu_si512(plane);
          a = _mm512_permutexvar_epi8(first, bytes);
          b = _mm512_permutexvar_epi8(second, bytes);
        } else {
          const __m512i low = _mm512_loadu_si512(plane), high = _mm512_loadu_si512(plane + 64);
          a = _mm512_permutex2var_epi8(low, first, high);
          b = _mm512_permutex2var_epi8(low, second, high);
        }
        // (a & firstMask) | (b & secondMask)
        return Popcount(_mm512_ternarylogic_epi64(_mm512_and_si512(a, firstMask), b, secondMask, 0xF8));
      };
      __m512i n = setBits(count - 1);
      for (int q = count - 2; q >= 0; --q) n = Add(Add(n, n), setBits(q));
      StoreGreys(n, out + g * kLanes, std::size_t(std::min<LONG>(kLanes, columns - g * kLanes)));
    }
  }

  static __m512i Add(__m512i a, __m512i b) {
    if constexpr (L == 1) return _mm512_add_epi8(a, b);
    if constexpr (L == 2) return _mm512_add_epi16(a, b);
    if constexpr (L == 4) return _mm512_add_epi32(a, b);
    return _mm512_add_epi64(a, b);
  }
  static __m512i Popcount(__m512i v) {
    if constexpr (L == 1) return _mm512_popcnt_epi8(v);
    if constexpr (L == 2) return _mm512_popcnt_epi16(v);
    if constexpr (L == 4) return _mm512_madd_epi16(_mm512_popcnt_epi16(v), _mm512_set1_epi16(1));
    return _mm512_sad_epu8(_mm512_popcnt_epi8(v), _mm512_setzero_si512());
  }
  // (255 n + ⌊d² / 2⌋) / d² of 16 counts: the dividend stays below 2^24, so
  // it and every product of the quotient are exact in a float, and the
  // rounded quotient never reaches the next whole number.
  __m128i Greys16(__m512i set) const {
    const __m512i n = clear_ ? _mm512_sub_epi32(_mm512_set1_epi32(samples_), set) : set;
    const __m512i dividend = _mm512_add_epi32(_mm512_mullo_epi32(n, _mm512_set1_epi32(255)), _mm512_set1_epi32(half_));
    const __m512 q = _mm512_div_ps(_mm512_cvtepi32_ps(dividend), _mm512_set1_ps(float(samples_)));
    return _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(q));
  }
  __m128i Greys8(__m256i set) const {
    const __m256i n = clear_ ? _mm256_sub_epi32(_mm256_set1_epi32(samples_), set) : set;
    const __m256i dividend = _mm256_add_epi32(_mm256_mullo_epi32(n, _mm256_set1_epi32(255)), _mm256_set1_epi32(half_));
    const __m256 q = _mm256_div_ps(_mm256_cvtepi32_ps(dividend), _mm256_set1_ps(float(samples_)));
    return _mm256_cvtepi32_epi8(_mm256_cvttps_epi32(q));
  }
  void StoreGreys(__m512i n, BYTE* out, std::size_t lanes) const {
    if constexpr (L == 1) {
      _mm512_mask_storeu_epi8(out, FirstBytes(lanes), _mm512_permutex2var_epi8(greyLow_, n, greyHigh_));
    } else if constexpr (L == 2) {
      const __m128i low = Greys16(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(n)));
      const __m128i high = Greys16(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(n, 1)));
      _mm256_mask_storeu_epi8(out, __mmask32(FirstBytes(lanes)), _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1));
    } else if constexpr (L == 4) {
      _mm_mask_storeu_epi8(out, __mmask16(FirstBytes(lanes)), Greys16(n));
    } else {
      _mm_mask_storeu_epi8(out, __mmask16(FirstBytes(lanes)), Greys8(_mm512_cvtepi64_epi32(n)));
    }
  }

  bool clear_;
  int samples_;
  int half_;
  __m512i greyLow_, greyHigh_;  // L = 1: the greys of counts 0 … 127
  LONG groups_ = 0;
  bool oneVector_ = true;
  Group groups_of_[kStripBlocks / kLanes];
};

void ReduceBlockCounts(const Job& job) {
  const std::int64_t d = job.side;
  if (d <= 8)
    ReduceCountedBy<V512, LaneBlocks<1>>(job);
  else if (d <= 16)
    ReduceCountedBy<V512, LaneBlocks<2>>(job);
  else if (d <= 32)
    ReduceCountedBy<V512, LaneBlocks<4>>(job);
  else if (d <= 64)
    ReduceCountedBy<V512, LaneBlocks<8>>(job);
  else
    ReduceCountedBy<V512, WordBlocks>(job);
}

}  // namespace
}  // namespace grey_reduction

GREY_REDUCTION_TARGET_END

namespace grey_reduction {

void ReduceBlockCountsAvx512(const Job& job) {
  ReduceBlockCounts(job);
}

}  // namespace grey_reduction

#endif  // __x86_64__
