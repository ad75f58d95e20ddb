// The AVX-512 loops that count samples bit by bit: f == 2 (pixel pairs of two
// rows) and the count planes of d = 3 and 4. They end in the same three steps
// per 64 reduced pixels: VPERMB (or VPERMI2B) brings into every qword the
// source bytes its eight lanes read, VPMULTISHIFTQB moves each lane's own bits
// to a place in its byte, and VPERMB looks the six low bits up in a 64-entry
// table of greys. VPERMB ignores the two top bits of an index, so whatever the
// shifts bring in there counts for nothing. The tables are made for the colour
// sense of the job, so no loop XORs a source byte. Every header is included
// before the target pragma, so that no inline function of theirs is built for
// AVX-512.
#include "document/GreyReductionKernels.h"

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

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512bitalg"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512bitalg")
#endif

namespace grey_reduction {
namespace {

// VPTERNLOG's truth table of "a where c is set, else b" for (a, b, c).
constexpr int kSelect = 0xE4;
// Of a + b + c bit by bit: the sum bit and the carry bit.
constexpr int kXor3 = 0x96;
constexpr int kMajority = 0xE8;

// Lanes 0 … n − 1 of 64.
inline __mmask64 FirstLanes(std::size_t n) { return n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1; }

inline __m512i LoadTable(const BYTE* p) { return _mm512_load_si512(reinterpret_cast<const void*>(p)); }

// ---- f == 2 ------------------------------------------------------------------
// Reduced pixel k counts pixels 2k and 2k + 1 of two rows. Of a byte a of the
// top row and the byte b below it, left = a7 a6 a5 a4 b7 b6 b5 b4 (bit 7
// first, pixel 0 being bit 7) holds both rows' pairs 0 and 1, right =
// a3 … a0 b3 … b0 pairs 2 and 3. Pair 1 lies in bits 5, 4, 1 and 0 of left, pair 0 there once left is
// shifted down by 2; likewise pairs 3 and 2 in right. So every lane takes its
// byte and its shift (0 or 2) and looks up bits 5, 4, 1, 0: 63 per set one.

// Lane n of output vector v (pair n mod 4 of source byte 16 v + n / 4): which of
// the 128 bytes of left and right it takes, and the shift of its byte within
// its qword (lane n is byte n mod 8 of a qword).
struct PairTables {
  alignas(64) BYTE gather[4][64];
  alignas(64) BYTE shift[64];
  alignas(64) BYTE grey[64];

  explicit PairTables(BYTE flip) {
    for (int v = 0; v < 4; ++v)
      for (int n = 0; n < 64; ++n) gather[v][n] = BYTE((n % 4 < 2 ? 0 : 64) + 16 * v + n / 4);
    for (int n = 0; n < 64; ++n) shift[n] = BYTE(8 * (n % 8) + (n % 2 == 0 ? 2 : 0));
    const unsigned complement = flip ? 0x3F : 0;
    for (unsigned x = 0; x < 64; ++x) grey[x] = BYTE(63 * std::popcount((x ^ complement) & 0x33u));
  }
};

// The greys of 64 source bytes of both rows, or of the first `bytes` (1 … 64)
// of them, with `greys` (at most 4 × bytes) stored and pixel W, where `pad`
// has its bit, set to pixel W − 1 (in `fill`, per row); nothing past those
// bytes is loaded, nothing past those greys stored.
struct RowTail {
  std::size_t bytes;
  std::size_t greys;
  __m512i pad;
  __m512i fill[2];
};
template <bool kWhole>
inline void HalvePart(const BYTE* top, const BYTE* bottom, const RowTail& tail, const __m512i (&gather)[4],
                      __m512i shift, __m512i grey, BYTE* out) {
  __m512i a, b;
  if constexpr (kWhole) {
    a = _mm512_loadu_si512(top);
    b = _mm512_loadu_si512(bottom);
  } else {
    const __mmask64 loaded = FirstLanes(tail.bytes);
    a = _mm512_ternarylogic_epi32(tail.fill[0], _mm512_maskz_loadu_epi8(loaded, top), tail.pad, kSelect);
    b = _mm512_ternarylogic_epi32(tail.fill[1], _mm512_maskz_loadu_epi8(loaded, bottom), tail.pad, kSelect);
  }
  const __m512i highNibbles = _mm512_set1_epi8(char(0xF0));
  const __m512i left = _mm512_ternarylogic_epi32(a, _mm512_srli_epi64(b, 4), highNibbles, kSelect);
  const __m512i right = _mm512_ternarylogic_epi32(_mm512_slli_epi64(a, 4), b, highNibbles, kSelect);
  for (int v = 0; v < 4; ++v) {
    if (!kWhole && tail.greys <= std::size_t(64 * v)) break;
    const __m512i lanes = _mm512_permutex2var_epi8(left, gather[v], right);
    const __m512i g = _mm512_permutexvar_epi8(_mm512_multishift_epi64_epi8(shift, lanes), grey);
    if (kWhole || tail.greys >= std::size_t(64 * v + 64))
      _mm512_storeu_si512(out + 64 * v, g);
    else
      _mm512_mask_storeu_epi8(out + 64 * v, FirstLanes(tail.greys - std::size_t(64 * v)), g);
  }
}

// ---- d = 3 and 4 -------------------------------------------------------------
// The d sample rows are added bit by bit into planes: bit x of plane p is bit
// p of the count of column x (two planes for d = 3, three for d = 4), 64 bytes
// at a time: each row is loaded once, in chunks at multiples of 64 bytes from
// its start. The bytes a vector of 64 reduced columns reads (63 f + d + 7
// bits, at most 37 bytes for f < 4.5) lie in the chunk of its first byte and
// the next one. For each qword of eight lanes, VPERMI2B fetches the bytes of
// those two chunks from its first lane's on, the first of them into the
// qword's top byte, so that the pixels run from bit 63 down; each lane then
// pulls its d pixels of each plane to a place in its byte, and the 64-entry
// tables give the grey:
//   d = 3: the sum plane's pixels at bits 2 … 0 and the carry plane's at 5 … 3,
//          28 × (popcount of the sum bits + 2 × that of the carry bits);
//   d = 4: one index of plane 0's four pixels and plane 1's first two, one of
//          plane 1's last two and plane 2's four, and the sum of two greys.

constexpr std::size_t kTableBudget = 32 * 1024;

struct PlaneTables {
  static constexpr LONG kVectors = LONG(kTableBudget / (3 * 64 + sizeof(std::size_t)));
  alignas(64) BYTE gather[kVectors][64];     // 0 … 127: the byte of the chunk pair
  alignas(64) BYTE lowShift[kVectors][64];   // VPMULTISHIFTQB's bit offsets that bring
  alignas(64) BYTE highShift[kVectors][64];  // pixel x0 to bit d − 1, and to bit 5
  std::size_t chunk[kVectors];               // the first chunk of the pair
};

template <int D>
constexpr int kPlanes = D == 3 ? 2 : 3;

// Where the rows end. Blocks that reach past the last source column take the
// last column for the columns past it: the D − 1 pixels from W on are set to
// pixel W − 1 of their row as a row is loaded, so that every lane counts its
// block as it is, the edge ones too.
template <int D>
struct RowEnd {
  std::size_t rowBytes;
  std::size_t padChunk;   // the chunk of pixel W
  std::size_t slowChunk;  // the first chunk not wholly inside the row, or holding pixel W
  __m512i pad[2];         // pixels W … W + D − 2 in chunks padChunk and padChunk + 1
  __m512i fill[D];        // per sample row: 0xFF where its pixel W − 1 is set, else 0

  RowEnd(LONG W, std::size_t bytes) : rowBytes(bytes), padChunk(std::size_t(W) / 512) {
    slowChunk = std::min(rowBytes / 64, padChunk);
    alignas(64) BYTE bits[2][64] = {};
    for (std::int64_t x = W; x < std::int64_t(W) + D - 1; ++x) {
      const std::size_t byte = std::size_t(x >> 3) - 64 * padChunk;
      bits[byte / 64][byte % 64] |= BYTE(0x80u >> (x & 7));
    }
    pad[0] = LoadTable(bits[0]);
    pad[1] = LoadTable(bits[1]);
  }
  void StartRow(const BYTE* const* rows, LONG W) {
    const std::size_t last = std::size_t(W - 1);
    for (int i = 0; i < D; ++i)
      fill[i] = _mm512_set1_epi8(char(-int((rows[i][last >> 3] >> (7 - (last & 7))) & 1u)));
  }
};

// The planes of source bytes 64 c … 64 c + 63 of the rows, the pixels past
// W − 1 that a block reads being W − 1's.
template <int D>
struct Planes {
  __m512i plane[kPlanes<D>];
};
template <int D>
inline Planes<D> LoadPlanes(const BYTE* const* rows, std::size_t c, const RowEnd<D>& end) {
  const std::size_t from = 64 * c;
  __m512i r[D];
  if (c < end.slowChunk) {
    for (int i = 0; i < D; ++i) r[i] = _mm512_loadu_si512(rows[i] + from);
  } else {
    // Bytes past the row's end are not read; they read as 0.
    const __mmask64 inRow = from < end.rowBytes ? FirstLanes(end.rowBytes - from) : 0;
    for (int i = 0; i < D; ++i) r[i] = inRow ? _mm512_maskz_loadu_epi8(inRow, rows[i] + from) : _mm512_setzero_si512();
    if (c - end.padChunk < 2)
      for (int i = 0; i < D; ++i) r[i] = _mm512_ternarylogic_epi32(end.fill[i], r[i], end.pad[c - end.padChunk], kSelect);
  }
  const __m512i sum = _mm512_ternarylogic_epi32(r[0], r[1], r[2], kXor3);
  const __m512i carry = _mm512_ternarylogic_epi32(r[0], r[1], r[2], kMajority);
  if constexpr (D == 3) {
    return {{sum, carry}};
  } else {
    const __m512i carry2 = _mm512_and_si512(sum, r[3]);
    return {{_mm512_xor_si512(sum, r[3]), _mm512_xor_si512(carry, carry2), _mm512_and_si512(carry, carry2)}};
  }
}

void ReducePixelPairs(const Job& job) {
  const PairTables t(job.flip);
  const __m512i gather[4] = {LoadTable(t.gather[0]), LoadTable(t.gather[1]), LoadTable(t.gather[2]),
                             LoadTable(t.gather[3])};
  const __m512i shift = LoadTable(t.shift);
  const __m512i grey = LoadTable(t.grey);
  const LONG W = job.sourceWidth;
  const std::size_t rowBytes = job.sourceBytes;
  // Whole chunks of 64 bytes hold only pixels; the bytes from the last whole
  // chunk on are done apart, and for an odd W the last pair is pixel W − 1 and
  // pixel W, which repeats it.
  const bool odd = W % 2 != 0;
  const std::size_t vectorBytes = std::size_t(W) / 8 / 64 * 64;
  const RowTail whole{};  // whole chunks have no tail
  for (LONG j = job.firstRow; j < job.endRow; ++j) {
    const BYTE* rows[2] = {SampleRow(job, j, 0), SampleRow(job, j, 1)};
    const auto vectors = [&](std::size_t from, std::size_t to, BYTE* out) {
      for (std::size_t b = from; b < to; b += 64)
        HalvePart<true>(rows[0] + b, rows[1] + b, whole, gather, shift, grey, out + 4 * (b - from));
    };
    const auto tail = [&](std::size_t b, BYTE* out) {
      if (b == rowBytes) return;
      RowTail part;
      part.bytes = rowBytes - b;
      part.greys = std::size_t(job.width) - 4 * b;
      if (odd) {
        alignas(64) BYTE pad[64] = {};
        pad[std::size_t(W) / 8 - b] = BYTE(0x80u >> (W % 8));
        part.pad = LoadTable(pad);
        for (int i = 0; i < 2; ++i)
          part.fill[i] = _mm512_set1_epi8(char(-int((rows[i][std::size_t(W - 1) / 8] >> (7 - (W - 1) % 8)) & 1u)));
      } else {
        part.pad = _mm512_setzero_si512();
        part.fill[0] = part.fill[1] = _mm512_setzero_si512();
      }
      HalvePart<false>(rows[0] + b, rows[1] + b, part, gather, shift, grey, out);
    };
    FillRow(job, job.pixels + std::size_t(j) * job.stride, vectorBytes, 4, vectors, tail);
  }
}

template <int D>
void ReduceByPlanes(const Job& job) {
  static_assert(D == 3 || D == 4);
  assert(job.side == D);
  constexpr int P = kPlanes<D>;
  constexpr LONG kStripColumns = 64 * PlaneTables::kVectors;
  PlaneTables t;
  const LONG W = job.sourceWidth;
  RowEnd<D> end(W, job.sourceBytes);
  // The greys of the indexes; counting the clear bits is counting d² minus
  // the set ones.
  alignas(64) BYTE greyOfIndex[2][64];
  for (unsigned x = 0; x < 64; ++x) {
    if constexpr (D == 3) {
      const unsigned bits = job.flip ? x ^ 0x3F : x;
      greyOfIndex[0][x] = BYTE(job.increment * unsigned(std::popcount(bits & 7u) + 2 * std::popcount(bits >> 3)));
    } else {
      // Both greys may wrap: only their sum, at most 240, is a reachable grey.
      const unsigned first = job.increment * unsigned(std::popcount(x & 15u) + 2 * std::popcount(x >> 4));
      const unsigned second = job.increment * unsigned(2 * std::popcount(x & 3u) + 4 * std::popcount(x >> 2));
      greyOfIndex[0][x] = BYTE(job.flip ? 0u - first : first);
      greyOfIndex[1][x] = BYTE(job.flip ? 16 * job.increment - second : second);
    }
  }
  const __m512i grey0 = LoadTable(greyOfIndex[0]);
  [[maybe_unused]] const __m512i grey1 = LoadTable(greyOfIndex[1]);
  const __m512i lowBits = _mm512_set1_epi8(D == 3 ? 7 : 15);
  [[maybe_unused]] const __m512i lowTwo = _mm512_set1_epi8(3);

  // A streamed job's strip of a row is made here, then streamed to the block.
  alignas(64) BYTE piece[kStripColumns];

  for (LONG k0 = 0; k0 < job.width; k0 += kStripColumns) {
    const LONG columns = std::min(kStripColumns, job.width - k0);
    const LONG vectors = (columns + 63) / 64;
    for (LONG u = 0; u < vectors; ++u) {
      const std::size_t chunk = std::size_t(BlockOrigin(job.factor, std::int64_t(k0) + 64 * u) >> 9);
      t.chunk[u] = chunk;
      assert(u == 0 || chunk - t.chunk[u - 1] <= 1);
      for (int g = 0; g < 8; ++g) {
        const LONG first = std::min(64 * u + 8 * g, columns - 1);
        const std::int64_t firstX = BlockOrigin(job.factor, std::int64_t(k0) + first);
        const std::size_t from = std::size_t(firstX >> 3) - 64 * chunk;  // pair byte at the qword's top
        for (int byte = 0; byte < 8; ++byte) t.gather[u][8 * g + byte] = BYTE((from + 7 - byte) & 127);
        for (int lane = 0; lane < 8; ++lane) {
          const LONG c = std::min(64 * u + 8 * g + lane, columns - 1);
          const std::int64_t x0 = BlockOrigin(job.factor, std::int64_t(k0) + c);
          // Pixel x0 sits at bit 63 − (x0 − 8 × (64 chunk + from)) of the
          // qword; the shifts rotate within it, so only the block's last pixel
          // must pass neither bit 0 nor the end of the chunk pair.
          const std::int64_t top = 63 - (x0 - 8 * std::int64_t(64 * chunk + from));
          [[maybe_unused]] const std::int64_t last = x0 + D - 1;
          assert(x0 < W && top >= D - 1 && std::size_t(last >> 3) < 64 * chunk + 128);
          t.lowShift[u][8 * g + lane] = BYTE((top - (D - 1)) & 63);
          t.highShift[u][8 * g + lane] = BYTE((top - 5) & 63);
        }
      }
    }

    for (LONG j = job.firstRow; j < job.endRow; ++j) {
      const BYTE* rows[D];
      for (int i = 0; i < D; ++i) rows[i] = SampleRow(job, j, i);
      BYTE* const row = job.pixels + std::size_t(j) * job.stride + k0;
      BYTE* const out = job.streamed ? piece : row;
      end.StartRow(rows, W);
      std::size_t chunk = t.chunk[0];
      Planes<D> here = LoadPlanes<D>(rows, chunk, end), next = LoadPlanes<D>(rows, chunk + 1, end);
      for (LONG u = 0; u < vectors; ++u) {
        if (t.chunk[u] != chunk) {
          ++chunk;
          here = next;
          next = LoadPlanes<D>(rows, chunk + 1, end);
        }
        const __m512i gather = LoadTable(t.gather[u]);
        const __m512i lowShift = LoadTable(t.lowShift[u]), highShift = LoadTable(t.highShift[u]);
        __m512i bytes[P];
        for (int p = 0; p < P; ++p) bytes[p] = _mm512_permutex2var_epi8(here.plane[p], gather, next.plane[p]);
        __m512i g;
        if constexpr (D == 3) {
          const __m512i index = _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(lowShift, bytes[0]),
                                                          _mm512_multishift_epi64_epi8(highShift, bytes[1]), lowBits,
                                                          kSelect);
          g = _mm512_permutexvar_epi8(index, grey0);
        } else {
          const __m512i first = _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(lowShift, bytes[0]),
                                                          _mm512_multishift_epi64_epi8(highShift, bytes[1]), lowBits,
                                                          kSelect);
          const __m512i second = _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(lowShift, bytes[1]),
                                                           _mm512_multishift_epi64_epi8(highShift, bytes[2]), lowTwo,
                                                           kSelect);
          g = _mm512_add_epi8(_mm512_permutexvar_epi8(first, grey0), _mm512_permutexvar_epi8(second, grey1));
        }
        if (64 * u + 64 <= columns)
          _mm512_storeu_si512(out + 64 * u, g);
        else
          _mm512_mask_storeu_epi8(out + 64 * u, FirstLanes(std::size_t(columns - 64 * u)), g);
      }
      if (job.streamed) StreamBytes(row, piece, std::size_t(columns));
    }
  }
}

}  // namespace
}  // namespace grey_reduction

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace grey_reduction {

void ReducePixelPairsAvx512(const Job& job) { ReducePixelPairs(job); }
void ReduceCountPlanes3Avx512(const Job& job) { ReduceByPlanes<3>(job); }
void ReduceCountPlanes4Avx512(const Job& job) { ReduceByPlanes<4>(job); }

}  // namespace grey_reduction

#endif  // __x86_64__
