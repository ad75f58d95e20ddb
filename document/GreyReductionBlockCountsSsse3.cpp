// The count-plane loop of the block sides from 5 on for CPUs with SSSE3 and
// POPCNT: 16-byte vectors add the rows, POPCNT counts the blocks. Every header
// is included before the target region, so that no inline function of theirs
// is built for these instructions.
#include "document/GreyReductionBlockCounts.h"
#include "document/GreyReductionLoopKit.h"
#include "document/GreyReductionTarget.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

// A job enters at ReduceBlockCountsSsse3, built outside the target region, and goes on to the
// shared loop body over V128 only if the CPU reports POPCNT; otherwise the portable loops take it.
// V128 is the vocabulary of 16-byte operations that the body is written in, so it stands before
// the body's include, and both lie inside the region.
GREY_REDUCTION_TARGET_BEGIN("ssse3,popcnt")

namespace grey_reduction {
namespace {

struct V128 {
  using T = __m128i;
  static constexpr std::size_t kBytes = 16;
  static T Zero() { return _mm_setzero_si128(); }
  static T Load(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
  // Goes through a zeroed buffer, so nothing past p + n is read and the missing bytes count as
  // clear pixels; n may be at most 16.
  static T LoadPart(const BYTE* p, std::size_t n) {
    alignas(16) BYTE bytes[kBytes] = {};
    std::memcpy(bytes, p, n);
    return _mm_load_si128(reinterpret_cast<const T*>(bytes));
  }
  static void Store(BYTE* p, T v) { _mm_storeu_si128(reinterpret_cast<T*>(p), v); }
  static void FullAdd(T a, T b, T c, T& sum, T& carry) {
    const T ab = _mm_xor_si128(a, b);
    sum = _mm_xor_si128(ab, c);
    // Carries when a and b are both set, or just one of them and c: 1, 0, 1 gives ab = 1, sum 0,
    // carry 1.
    carry = _mm_or_si128(_mm_and_si128(a, b), _mm_and_si128(ab, c));
  }
  static void HalfAdd(T a, T b, T& sum, T& carry) {
    sum = _mm_xor_si128(a, b);
    carry = _mm_and_si128(a, b);
  }
  // For the blocks of up to 13 columns.
  static constexpr std::size_t kWindows = 1;
  template <class Group>
  static T Tables(const Group* const* t, const BYTE (Group::*table)[16]) {
    // With one window only t[0] is read; the table must be 16-byte aligned.
    return _mm_load_si128(reinterpret_cast<const T*>(t[0]->*table));
  }
  static T Table16(const BYTE* p) { return _mm_load_si128(reinterpret_cast<const T*>(p)); }
  static T Window(const BYTE* plane, const std::size_t* bases) { return Load(plane + bases[0]); }
  static T Bytes(char c) { return _mm_set1_epi8(c); }
  static T Words(short w) { return _mm_set1_epi16(w); }
  static T Shuffle(T v, T index) { return _mm_shuffle_epi8(v, index); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T AddBytes(T a, T b) { return _mm_add_epi8(a, b); }
  static T AddWords(T a, T b) { return _mm_add_epi16(a, b); }
  static T SubWords(T a, T b) { return _mm_sub_epi16(a, b); }
  // Bits cross from a word's high byte into its low one (0xABCD becomes 0x0ABC), so nibbles need
  // masking afterwards.
  static T ShiftWordsRight4(T v) { return _mm_srli_epi16(v, 4); }
  static T ShiftWordsRight(T v, int n) { return _mm_srl_epi16(v, _mm_cvtsi32_si128(n)); }
  static T SumBytePairs(T v, T ones) { return _mm_maddubs_epi16(v, ones); }
  static T MultiplyWords(T a, T b) { return _mm_mullo_epi16(a, b); }
  // Gives ⌊a b / 65536⌋ unsigned: 1000 × 6554 gives 100, a division by 10.
  static T MultiplyHighWords(T a, T b) { return _mm_mulhi_epu16(a, b); }
  // Words are read as signed and clamped to 0 … 255; both halves hold the same eight bytes.
  static T PackWords(T v) { return _mm_packus_epi16(v, v); }
  static void StoreLow8(BYTE* p, T v) { _mm_storel_epi64(reinterpret_cast<T*>(p), v); }
};

}  // namespace
}  // namespace grey_reduction

#include "document/GreyReductionBlockCountsBody.inc"

namespace grey_reduction {
namespace {

void ReduceBlockCountsWithPopcount(const Job& job) { ReduceByShuffledOrWordBlocks<V128>(job); }

}  // namespace
}  // namespace grey_reduction

GREY_REDUCTION_TARGET_END

namespace grey_reduction {

void ReduceBlockCountsSsse3(const Job& job) {
  // Asked once, at the first call; SSSE3 alone does not imply POPCNT.
  static const bool popcount = __builtin_cpu_supports("popcnt");
  if (!popcount)
    ReduceWithPortableLoops(job);
  else
    ReduceBlockCountsWithPopcount(job);
}

}  // namespace grey_reduction

#endif  // __x86_64__
