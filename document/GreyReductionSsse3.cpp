// The SSSE3 kernels, chosen at run time on CPUs that have PSHUFB. Only the
// code after the target pragma uses SSSE3, so the rest of the program keeps
// running on any x86-64. Every header is included before the pragma, so that
// no inline function of theirs is built for SSSE3.
#include "document/GreyReductionBlockCounts.h"
#include "document/GreyReductionKernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif

namespace grey_reduction {
namespace {

inline __m128i Load16(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(BYTE* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// v XOR flip, where the clear bits are the white ones; the loops are built
// twice, so that the usual case carries no XOR.
template <bool kFlip>
inline __m128i FlipIf(__m128i v, __m128i flip) {
  if constexpr (kFlip) return _mm_xor_si128(v, flip);
  (void)flip;
  return v;
}

// f == 1: 16 source bytes become 128 pixels. Each byte is spread over 8 lanes
// and every lane keeps its own bit; a set bit gives 0xFF, which is grey 255.
template <bool kFlip>
void ReduceIdentityAs(const Job& job) {
  const __m128i bitOfLane = _mm_setr_epi8(char(0x80), 0x40, 0x20, 0x10, 8, 4, 2, 1,
                                          char(0x80), 0x40, 0x20, 0x10, 8, 4, 2, 1);
  __m128i spread[8];
  for (int q = 0; q < 8; ++q) {
    const char a = char(2 * q), b = char(2 * q + 1);
    spread[q] = _mm_setr_epi8(a, a, a, a, a, a, a, a, b, b, b, b, b, b, b, b);
  }
  const __m128i flip = _mm_set1_epi8(char(job.flip));
  const std::size_t vectorBytes = std::size_t(job.sourceWidth) / 8 / 16 * 16;
  for (LONG j = job.firstRow; j < job.endRow; ++j) {
    const BYTE* row = SampleRow(job, j, 0);
    auto vectors = [&](std::size_t from, std::size_t to, BYTE* o) {
      for (std::size_t b = from; b < to; b += 16, o += 128) {
        const __m128i v = FlipIf<kFlip>(Load16(row + b), flip);
        for (int q = 0; q < 8; ++q) {
          const __m128i lanes = _mm_and_si128(_mm_shuffle_epi8(v, spread[q]), bitOfLane);
          Store16(o + 16 * q, _mm_cmpeq_epi8(lanes, bitOfLane));
        }
      }
    };
    auto tail = [&](std::size_t from, BYTE* o) {
      IdentityRow(row + from, o, job.sourceWidth - LONG(8 * from), 0, job.flip);
    };
    FillRow(job, job.pixels + std::size_t(j) * job.stride, vectorBytes, 8, vectors, tail);
  }
}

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
  for (LONG j = job.firstRow; j < job.endRow; ++j) {
    const BYTE* rows[2] = {SampleRow(job, j, 0), SampleRow(job, j, 1)};
    auto vectors = [&](std::size_t from, std::size_t to, BYTE* o) {
      for (std::size_t b = from; b < to; b += 16, o += 64) {
        __m128i pixel[4];  // pixel c of every byte: source columns 2c and 2c + 1 of it
        for (int c = 0; c < 4; ++c) pixel[c] = _mm_setzero_si128();
        for (int i = 0; i < 2; ++i) {
          const __m128i v = FlipIf<kFlip>(Load16(rows[i] + b), flip);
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
  for (LONG j = job.firstRow; j < job.endRow; ++j) {
    const BYTE* rows[4];
    for (int i = 0; i < 4; ++i) rows[i] = SampleRow(job, j, i);
    auto vectors = [&](std::size_t from, std::size_t to, BYTE* o) {
      for (std::size_t b = from; b < to; b += 16, o += 32) {
        __m128i left = _mm_setzero_si128(), right = _mm_setzero_si128();
        for (int i = 0; i < 4; ++i) {
          const __m128i v = FlipIf<kFlip>(Load16(rows[i] + b), flip);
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

void ReduceIdentity(const Job& job) { job.flip ? ReduceIdentityAs<true>(job) : ReduceIdentityAs<false>(job); }
void ReduceHalf(const Job& job) { job.flip ? ReduceHalfAs<true>(job) : ReduceHalfAs<false>(job); }
void ReduceQuarter(const Job& job) { job.flip ? ReduceQuarterAs<true>(job) : ReduceQuarterAs<false>(job); }

// 16-byte vectors for the column-map kernels.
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
};

}  // namespace
}  // namespace grey_reduction

#include "document/GreyReductionColumnMapBody.inc"

namespace grey_reduction {
namespace {

// A table, not code: the loops' addresses, handed out outside the target region.
constexpr Loops kSsse3Loops = {
    ReduceIdentity,
    ReduceHalf,
    ReduceQuarter,
    {ReduceBySelection<1, V128>, ReduceBySelection<2, V128>},
    {ReduceByPlanes<3, V128>, ReduceByPlanes<4, V128>},
    ReduceBlockCountsSsse3,
    ReduceBlockCountsSsse3,
};

}  // namespace
}  // namespace grey_reduction

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace grey_reduction {

const Loops& Ssse3Loops() { return kSsse3Loops; }

bool CpuHasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

}  // namespace grey_reduction

#endif  // __x86_64__
