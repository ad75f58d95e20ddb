// The AVX-512 kernels, chosen at run time on CPUs that have the byte permutes
// (VBMI) and the bit selection of BITALG besides F, BW and VL. Paths without a
// loop here run the AVX2 ones. Every header is included before the target
// pragma, so that no inline function of theirs is built for AVX-512.
#include "document/GreyReductionBlockCounts.h"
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

constexpr std::size_t kTableBudget = 32 * 1024;

// ---- byte selection: d = 1 and 2 (f < 2.5) -----------------------------------
// A span of 64 reduced columns reads one 32-byte window of each sample row,
// from its base byte on: the samples of 64 lanes lie within 63 f + d + 7 <
// 168 bits of it. The span is two vectors of 32 lanes. VPERMB gives every
// qword of 8 lanes the bytes from the one that holds its first lane's sample
// on.
// d = 1: eight bytes of the row; VPSHUFBITQMB picks each lane's sample bit out
// of its qword, bit 8 b + 7 − (x mod 8) for pixel x in byte b of the qword,
// since pixels run from the top bit of a byte down and a qword's bits from the
// bottom up; VPMOVM2B turns the mask into 0xFF, grey 255, per set sample.
// d = 2: VPERMT2B puts four bytes of each of the two rows in it, the first
// row's low, each dword's bytes in reverse order: then pixels x and x + 1 are
// neighbouring bits of the dword, x + 1 the lower, across a byte boundary too.
// VPMULTISHIFTQB takes the lane's two pixels of the first row into bits 0 and 1
// of a byte and those of the second into bits 2 and 3, and a 32-byte table of
// greys by those four bits (VPERMB) gives the lane's grey. A lane whose block
// passes the last column would read the pixel after it: the row's last
// column is counted again at the end of the row.
// 32-byte vectors: 64-byte ones ran no faster here, and one 32-byte load of
// a row serves both halves.
// Samples past the last column point at the last column, so edge columns need
// no test in the loop; lanes past a strip's last column repeat it and are
// never stored. A window that would pass the row's end is moved back to end
// with the row (the permute indexes from where it starts), so no byte past the
// row's (W + 7) / 8 is read; only rows shorter than a window are loaded under
// a mask. The last span of a row stores only its own lanes.

template <int D>
struct Select512Tables {
  // One span: the permute of each half, then for d = 1 the bit of the
  // sample, for d = 2 the shifts that take each row's two pixels.
  struct alignas(64) Span {
    BYTE permute[64];
    BYTE bit[D][64];
  };
  static constexpr LONG kSpans = LONG(kTableBudget / (sizeof(Span) + sizeof(std::size_t)));
  Span span[kSpans];
  std::size_t base[kSpans];  // where the span's window starts in the row
};

// Bytes of a qword given to one sample row: 8 for d = 1, 4 for each of two.
template <int D>
constexpr int kQwordBytes = D == 1 ? 8 : 4;

inline __m256i Load32(const BYTE* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m256i Table32(const BYTE* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }

template <int D, bool kFlip>
void ReduceBySelection512As(const Job& job) {
  static_assert(D == 1 || D == 2);
  using Tables = Select512Tables<D>;
  constexpr LONG kSpanColumns = 64;
  constexpr LONG kStripColumns = kSpanColumns * Tables::kSpans;
  constexpr int kRowBytes = kQwordBytes<D>;
  constexpr std::size_t kWindow = 32;
  constexpr LONG kRowsAhead = 4;
  Tables t;
  // A streamed job's strip of a row is made here, then streamed to the block.
  alignas(64) BYTE piece[kStripColumns + kSpanColumns];
  const LONG W = job.sourceWidth;
  const std::size_t rowBytes = job.sourceBytes;
  [[maybe_unused]] const __m256i flip = _mm256_set1_epi8(char(job.flip));
  // d = 2: the grey of the four samples in bits 0–3 of the index, twice over.
  alignas(32) BYTE greys[32];
  for (unsigned i = 0; i < 32; ++i) greys[i] = BYTE(unsigned(__builtin_popcount(i % 16)) * job.increment);
  [[maybe_unused]] const __m256i greyOfFour = Table32(greys);

  for (LONG k0 = 0; k0 < job.width; k0 += kStripColumns) {
    const LONG columns = std::min(kStripColumns, job.width - k0);
    const LONG spans = (columns + kSpanColumns - 1) / kSpanColumns;
    const LONG fullSpans = columns / kSpanColumns;
    LONG edge = columns;  // d = 2: the first column whose block passes the last source column
    std::int64_t edgeOrigin = 0;  // and where that block starts
    for (LONG s = 0; s < spans; ++s) {
      const auto sample = [&](LONG lane, int m) {
        const LONG c = std::min(kSpanColumns * s + lane, columns - 1);
        return std::min<std::int64_t>(BlockOrigin(job.factor, std::int64_t(k0) + c) + m, W - 1);
      };
      // The span needs fewer than 22 bytes from its first sample's on: a window
      // moved back to end with the row still holds them.
      const std::size_t base =
          std::min(std::size_t(sample(0, 0) >> 3), rowBytes > kWindow ? rowBytes - kWindow : 0);
      t.base[s] = base;
      if constexpr (D == 2)
        for (LONG c = kSpanColumns * s; c < std::min(columns, kSpanColumns * (s + 1)); ++c)
          if (edge == columns && BlockOrigin(job.factor, std::int64_t(k0) + c) + 1 > W - 1) {
            edge = c;
            edgeOrigin = BlockOrigin(job.factor, std::int64_t(k0) + c);
          }
      typename Tables::Span& span = t.span[s];
      for (int q = 0; q < 8; ++q) {
        const std::size_t first = std::size_t(sample(8 * q, 0) >> 3) - base;
        for (int e = 0; e < 8; ++e) {
          // Bytes first … first + 7 of the row (d = 1), or first + 3 down to
          // first of each row, the second row's from the second source (index
          // + 32). Near the row's end the last of them may lie past the window;
          // no lane's sample is in those, so any byte of the window will do.
          const std::size_t offset = D == 1 ? std::size_t(e) : std::size_t(3 - e % 4);
          const std::size_t byte = std::min(first + offset, kWindow - 1);
          span.permute[8 * q + e] = BYTE(byte + (e >= kRowBytes ? kWindow : 0));
        }
        for (int lane = 8 * q; lane < 8 * q + 8; ++lane) {
          const std::int64_t x = sample(lane, 0);
          const std::size_t rel = std::size_t(x) - 8 * (base + first);  // pixel x's place in the qword's bytes
          assert(std::size_t(x >> 3) >= base + first && first + rel / 8 < kWindow);
          if constexpr (D == 1) {
            assert(rel < 64);
            span.bit[0][lane] = BYTE(8 * (rel / 8) + 7 - rel % 8);
          } else {
            // Pixel x is bit 31 − rel of the reversed dword, x + 1 the next lower.
            assert(rel + 3 <= 31);
            span.bit[0][lane] = BYTE(31 - rel - 1);
            span.bit[1][lane] = BYTE(32 + 31 - rel - 3);
          }
        }
      }
    }

    // The greys of half h of span s from the rows' windows.
    const auto half = [&](const typename Tables::Span& span, const __m256i* window, int h) {
      const __m256i permute = Table32(span.permute + 32 * h);
      __m256i qwords;
      if constexpr (D == 1)  // all lanes kept: the unmasked form's undefined fill trips GCC 12's warnings
        qwords = _mm256_maskz_permutexvar_epi8(~__mmask32(0), permute, window[0]);
      else
        qwords = _mm256_permutex2var_epi8(window[0], permute, window[1]);
      if constexpr (kFlip) qwords = _mm256_xor_si256(qwords, flip);
      if constexpr (D == 1) {
        return _mm256_movm_epi8(_mm256_bitshuffle_epi64_mask(qwords, Table32(span.bit[0] + 32 * h)));
      } else {
        // All lanes kept, as above.
        const __m256i first = _mm256_maskz_multishift_epi64_epi8(~__mmask32(0), Table32(span.bit[0] + 32 * h), qwords);
        const __m256i second = _mm256_maskz_multishift_epi64_epi8(~__mmask32(0), Table32(span.bit[1] + 32 * h), qwords);
        // Bits 0–1 from the first, 2–7 from the second: the table repeats
        // after 16 entries and VPERMB reads 5 bits, so bits 4–7 do not matter.
        const __m256i four = _mm256_ternarylogic_epi32(first, second, _mm256_set1_epi8(3), 0xE4);
        return _mm256_maskz_permutexvar_epi8(~__mmask32(0), four, greyOfFour);
      }
    };

    // Rows shorter than a window are loaded under a mask; masked loads and
    // stores cost more than plain ones, so other rows use none but the store
    // of a strip's last, partial span.
    const bool shortRows = rowBytes < kWindow;
    const __mmask32 inside = shortRows ? __mmask32((1u << rowBytes) - 1) : ~__mmask32(0);
    const LONG lastLanes = columns - kSpanColumns * fullSpans;
    const std::uint64_t lastStore = (std::uint64_t(1) << lastLanes) - 1;
    const std::size_t stripEnd = std::min(rowBytes, t.base[spans - 1] + kWindow);
    for (LONG j = job.firstRow; j < job.endRow; ++j) {
      const BYTE* rows[D];
      for (int i = 0; i < D; ++i) rows[i] = SampleRow(job, j, i);
      BYTE* const row = job.pixels + std::size_t(j) * job.stride + k0;
      BYTE* const out = job.streamed ? piece : row;
      // The loop waits on its source rows far more than on its arithmetic:
      // fetch the strip's bytes of those of a row a little ahead.
      if (j + kRowsAhead < job.endRow)
        for (int i = 0; i < D; ++i) {
          const BYTE* ahead = SampleRow(job, j + kRowsAhead, i);
          for (std::size_t b = t.base[0]; b < stripEnd; b += 64)
            _mm_prefetch(reinterpret_cast<const char*>(ahead + b), _MM_HINT_T0);
        }
      const auto windows = [&](LONG s, __m256i (&window)[D]) {
        for (int i = 0; i < D; ++i)
          window[i] = shortRows ? _mm256_maskz_loadu_epi8(inside, rows[i]) : Load32(rows[i] + t.base[s]);
      };
      for (LONG s = 0; s < fullSpans; ++s) {
        __m256i window[D];
        windows(s, window);
        BYTE* to = out + kSpanColumns * s;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), half(t.span[s], window, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), half(t.span[s], window, 1));
      }
      if (fullSpans < spans) {
        __m256i window[D];
        windows(fullSpans, window);
        BYTE* to = out + kSpanColumns * fullSpans;
        _mm256_mask_storeu_epi8(to, __mmask32(lastStore), half(t.span[fullSpans], window, 0));
        _mm256_mask_storeu_epi8(to + 32, __mmask32(lastStore >> 32), half(t.span[fullSpans], window, 1));
      }
      // Blocks start at most at the last column and, for f ≥ 1.5, one column
      // apart: only the last reduced column can pass it, its block being the
      // last column twice in each row.
      for (LONG c = edge; c < columns; ++c) {
        const std::int64_t x0 = c == edge ? edgeOrigin : BlockOrigin(job.factor, std::int64_t(k0) + c);
        const std::int64_t x1 = std::min<std::int64_t>(x0 + 1, W - 1);
        unsigned count = 0;
        for (int i = 0; i < D; ++i) {
          const BYTE* r = rows[i];
          count += ((r[x0 >> 3] ^ job.flip) >> (7 - (x0 & 7))) & 1u;
          count += ((r[x1 >> 3] ^ job.flip) >> (7 - (x1 & 7))) & 1u;
        }
        out[c] = BYTE(count * job.increment);
      }
      if (job.streamed) StreamBytes(row, piece, std::size_t(columns));
    }
  }
}

template <int D>
void ReduceBySelection512(const Job& job) {
  job.flip ? ReduceBySelection512As<D, true>(job) : ReduceBySelection512As<D, false>(job);
}

// A table, not code: the loops' addresses, handed out outside the target region.
constexpr Loops kAvx512Loops = {
    nullptr,
    ReducePixelPairsAvx512,
    ReduceCountPlanes4Avx512,  // f == 4 is a d = 4 column map whose blocks start on multiples of 4
    {ReduceBySelection512<1>, ReduceBySelection512<2>},
    {ReduceCountPlanes3Avx512, ReduceCountPlanes4Avx512},
    ReduceBlockCountsAvx512,
    ReduceBlockCountsAvx512,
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
