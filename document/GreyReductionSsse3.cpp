// The SSSE3 set of loops, chosen at run time on CPUs that have PSHUFB: the
// loops it shares with the AVX2 set (GreyReductionVectorLoops.inc) over 16-byte
// vectors, its own loops of f == 2 and f == 4, and its table.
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

GREY_REDUCTION_TARGET_BEGIN("ssse3")

namespace grey_reduction {
namespace {

inline __m128i Load16(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(BYTE* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// 16-byte vectors for the shared loops.
struct V128 {
  using T = __m128i;
  static constexpr int kBytes = 16;
  static T Zero() { return _mm_setzero_si128(); }
  static T Bytes(char c) { return _mm_set1_epi8(c); }
  static T Words(short w) { return _mm_set1_epi16(w); }
  static T Load(const BYTE* p) { return Load16(p); }
  static T Span(const BYTE* p) { return Load16(p); }
  static T Table(const BYTE* p) {
    T v = _mm_load_si128(reinterpret_cast<const T*>(p));
    asm("" : "+x"(v));  // in a register: reloading it at every use costs more
    return v;
  }
  static T Shuffle(T bytes, T index) { return _mm_shuffle_epi8(bytes, index); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
  static T AddBytes(T a, T b) { return _mm_add_epi8(a, b); }
  static T EqualBytes(T a, T b) { return _mm_cmpeq_epi8(a, b); }
  static T MultiplyWords(T a, T b) { return _mm_mullo_epi16(a, b); }
  template <int n>
  static T ShiftWordsRight(T a) { return _mm_srli_epi16(a, n); }
  static T PackWords(T low, T high) { return _mm_packus_epi16(low, high); }
  static void Store(BYTE* p, T v) { Store16(p, v); }
  // For the count-plane loop of the block sides from 5 on.
  static T LoadPart(const BYTE* p, std::size_t n) {
    alignas(16) BYTE bytes[kBytes] = {};
    std::memcpy(bytes, p, n);
    return _mm_load_si128(reinterpret_cast<const T*>(bytes));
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
  static constexpr std::size_t kWindows = 1;
  template <class Group>
  static T Tables(const Group* const* t, const BYTE (Group::*table)[16]) {
    return _mm_load_si128(reinterpret_cast<const T*>(t[0]->*table));
  }
  static T Table16(const BYTE* p) { return _mm_load_si128(reinterpret_cast<const T*>(p)); }
  static T Window(const BYTE* plane, const std::size_t* bases) { return Load16(plane + bases[0]); }
  static T AddWords(T a, T b) { return _mm_add_epi16(a, b); }
  static T SubWords(T a, T b) { return _mm_sub_epi16(a, b); }
  static T ShiftWordsRightBy(T v, int n) { return _mm_srl_epi16(v, _mm_cvtsi32_si128(n)); }
  static T SumBytePairs(T v, T ones) { return _mm_maddubs_epi16(v, ones); }
  static T MultiplyHighWords(T a, T b) { return _mm_mulhi_epu16(a, b); }
  static void StoreLow8(BYTE* p, T v) { _mm_storel_epi64(reinterpret_cast<T*>(p), v); }
};

}  // namespace
}  // namespace grey_reduction

#include "document/GreyReductionVectorLoops.inc"

namespace grey_reduction {
namespace {

// f == 2: 16 bytes of each of the two rows become 64 pixels. A nibble holds two
// pixel pairs; the tables give the grey of its left and of its right pair
// (63 per set bit), and the two rows' greys add up to at most 252.
template <bool kFlip>
void ReduceHalfAs(const Job& job) {
  const __m128i leftPair = _mm_setr_epi8(0, 0, 0, 0, 63, 63, 63, 63, 63, 63, 63, 63, 126, 126, 126, 126);
  const __m128i rightPair = _mm_setr_epi8(0, 63, 63, 126, 0, 63, 63, 126, 0, 63, 63, 126, 0, 63, 63, 126);
  const __m128i lowNibble = _mm_set1_epi8(15);
  const __m128i flip = _mm_set1_epi8(char(job.flip));
  const std::size_t vectorBytes = std::size_t(job.sourceWidth) / 8 / 16 * 16;
  RowZeroing zeroing(job);
  for (LONG j = job.firstRow; j < job.endRow; ++j) {
    zeroing.Before(j);
    const BYTE* rows[2] = {SampleRow(job, j, 0), SampleRow(job, j, 1)};
    auto vectors = [&](std::size_t from, std::size_t to, BYTE* o) {
      for (std::size_t b = from; b < to; b += 16, o += 64) {
        __m128i pixel[4];  // pixel c of every byte: source columns 2c and 2c + 1 of it
        for (int c = 0; c < 4; ++c) pixel[c] = _mm_setzero_si128();
        for (int i = 0; i < 2; ++i) {
          const __m128i v = FlipBytes<kFlip, V128>(Load16(rows[i] + b), flip);
          const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), lowNibble);
          const __m128i low = _mm_and_si128(v, lowNibble);
          pixel[0] = _mm_add_epi8(pixel[0], _mm_shuffle_epi8(leftPair, high));
          pixel[1] = _mm_add_epi8(pixel[1], _mm_shuffle_epi8(rightPair, high));
          pixel[2] = _mm_add_epi8(pixel[2], _mm_shuffle_epi8(leftPair, low));
          pixel[3] = _mm_add_epi8(pixel[3], _mm_shuffle_epi8(rightPair, low));
        }
        // Interleave so that byte n's four pixels land at 4n … 4n + 3.
        const __m128i p01Low = _mm_unpacklo_epi8(pixel[0], pixel[1]);
        const __m128i p01High = _mm_unpackhi_epi8(pixel[0], pixel[1]);
        const __m128i p23Low = _mm_unpacklo_epi8(pixel[2], pixel[3]);
        const __m128i p23High = _mm_unpackhi_epi8(pixel[2], pixel[3]);
        Store16(o, _mm_unpacklo_epi16(p01Low, p23Low));
        Store16(o + 16, _mm_unpackhi_epi16(p01Low, p23Low));
        Store16(o + 32, _mm_unpacklo_epi16(p01High, p23High));
        Store16(o + 48, _mm_unpackhi_epi16(p01High, p23High));
      }
    };
    auto tail = [&](std::size_t from, BYTE* o) {
      const BYTE* rest[2] = {rows[0] + from, rows[1] + from};
      HalveRow(rest, o, job.sourceWidth - LONG(8 * from), job.width - LONG(4 * from), 0, job.flip);
    };
    FillRow(job, job.pixels + std::size_t(j) * job.stride, vectorBytes, 4, vectors, tail);
  }
}

// f == 4: 16 bytes of each of the four rows become 32 pixels, one per nibble;
// the table gives 15 per set bit of a nibble, four rows at most 240.
template <bool kFlip>
void ReduceQuarterAs(const Job& job) {
  const __m128i nibbleGrey = _mm_setr_epi8(0, 15, 15, 30, 15, 30, 30, 45, 15, 30, 30, 45, 30, 45, 45, 60);
  const __m128i lowNibble = _mm_set1_epi8(15);
  const __m128i flip = _mm_set1_epi8(char(job.flip));
  const std::size_t vectorBytes = std::size_t(job.sourceWidth) / 8 / 16 * 16;
  RowZeroing zeroing(job);
  for (LONG j = job.firstRow; j < job.endRow; ++j) {
    zeroing.Before(j);
    const BYTE* rows[4];
    for (int i = 0; i < 4; ++i) rows[i] = SampleRow(job, j, i);
    auto vectors = [&](std::size_t from, std::size_t to, BYTE* o) {
      for (std::size_t b = from; b < to; b += 16, o += 32) {
        __m128i left = _mm_setzero_si128(), right = _mm_setzero_si128();
        for (int i = 0; i < 4; ++i) {
          const __m128i v = FlipBytes<kFlip, V128>(Load16(rows[i] + b), flip);
          left = _mm_add_epi8(left, _mm_shuffle_epi8(nibbleGrey, _mm_and_si128(_mm_srli_epi16(v, 4), lowNibble)));
          right = _mm_add_epi8(right, _mm_shuffle_epi8(nibbleGrey, _mm_and_si128(v, lowNibble)));
        }
        Store16(o, _mm_unpacklo_epi8(left, right));
        Store16(o + 16, _mm_unpackhi_epi8(left, right));
      }
    };
    auto tail = [&](std::size_t from, BYTE* o) {
      const BYTE* rest[4] = {rows[0] + from, rows[1] + from, rows[2] + from, rows[3] + from};
      QuarterRow(rest, o, job.sourceWidth - LONG(8 * from), job.width - LONG(2 * from), 0, job.flip);
    };
    FillRow(job, job.pixels + std::size_t(j) * job.stride, vectorBytes, 2, vectors, tail);
  }
}

void ReduceHalf(const Job& job) { job.flip ? ReduceHalfAs<true>(job) : ReduceHalfAs<false>(job); }
void ReduceQuarter(const Job& job) { job.flip ? ReduceQuarterAs<true>(job) : ReduceQuarterAs<false>(job); }

// A table, not code: the loops' addresses, handed out outside the target region.
constexpr LoopRow kSsse3Loops[] = {
    {Path::kSpreadBytes, 1, 1, ReduceIdentity<V128>},
    {Path::kPixelPairs, 2, 2, ReduceHalf},
    {Path::kNibbles, 4, 4, ReduceQuarter},
    {Path::kSelectBytes, 1, 1, ReduceBySelection<1, V128>},
    {Path::kSelectBytes, 2, 2, ReduceBySelection<2, V128>},
    {Path::kCountPlanes, 3, 3, ReduceByPlanes<3, V128>},
    {Path::kCountPlanes, 4, 4, ReduceByPlanes<4, V128>},
    {Path::kColumnCounts, 5, 255, ReduceBlockCountsSsse3},
    {Path::kWideBlocks, 256, kWidestPlaneSide, ReduceBlockCountsSsse3},
};

}  // namespace
}  // namespace grey_reduction

GREY_REDUCTION_TARGET_END

namespace grey_reduction {

LoopTable Ssse3Loops() { return kSsse3Loops; }

bool CpuHasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

}  // namespace grey_reduction

// The count-plane loop of the block sides from 5 on, in a region of its own:
// it counts with POPCNT, which the set's other loops do not need.
GREY_REDUCTION_TARGET_BEGIN("ssse3,popcnt")

#include "document/GreyReductionBlockCountsBody.inc"

namespace grey_reduction {
namespace {

void ReduceBlockCountsWithPopcount(const Job& job) { ReduceByShuffledOrWordBlocks<V128>(job); }

}  // namespace
}  // namespace grey_reduction

GREY_REDUCTION_TARGET_END

namespace grey_reduction {

void ReduceBlockCountsSsse3(const Job& job) { ReduceWherePopcount(job, ReduceBlockCountsWithPopcount); }

}  // namespace grey_reduction

#endif  // __x86_64__
