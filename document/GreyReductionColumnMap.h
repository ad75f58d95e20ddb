// The vector kernels of the factors below 4.5 other than 1, 2 and 4 (those
// have loops of their own), written once over a vector type V and built
// twice: by GreyReductionSsse3.cpp with 16-byte vectors and by
// GreyReductionAvx2.cpp with 32-byte ones. Each of those files includes this
// after everything else and after its target pragma, so that all of it is
// compiled for that instruction set; this file includes nothing itself.
//
// Tables of a strip of columns (a few thousand) are worked out once and serve
// every row; they live on the stack (kTableBudget), so the kernels allocate
// nothing and cannot fail.
//
// V gives: T, kBytes (16 or 32); Zero, Bytes(c), Words(w); Load(p) (kBytes from
// p); Span(p) (the 16 bytes at p in every 16-byte half); Table(p) (kBytes of an
// aligned table, kept in a register); Shuffle (PSHUFB, per 16-byte half), And,
// Or, Xor, AddBytes, EqualBytes, MultiplyWords, ShiftWordsRight<n>, PackWords
// (PACKUSWB, per half); Store(p, v) (kBytes to p).
//
// Reduced columns go in 16-lane vectors, K of them in a span that shares one
// base byte: every source byte that a lane of the span reads lies in the 16
// from its base, so one load per sample row (or per plane) serves all K.
// Lanes past the last column repeat it and are never stored; the last vector of
// a row stores only its own lanes, so the row's padding stays 0 and nothing is
// written past the block.

namespace grey_reduction {
namespace {

constexpr std::size_t kTableBudget = 32 * 1024;

// Stores the first n (< V::kBytes) bytes of v.
template <class V>
inline void StorePart(BYTE* p, typename V::T v, std::size_t n) {
  alignas(32) BYTE lanes[V::kBytes];
  V::Store(lanes, v);
  std::memcpy(p, lanes, n);
}

// Stores the vector of columns [first, first + V::kBytes) of a strip of
// columns columns, or the part of it inside the strip.
template <class V>
inline void StoreColumns(BYTE* out, LONG first, LONG columns, typename V::T grey) {
  if (first + V::kBytes <= columns)
    V::Store(out + first, grey);
  else
    StorePart<V>(out + first, grey, std::size_t(columns - first));
}

// ---- byte selection: d = 1 and 2 (f < 2.5) -----------------------------------
// For each vector, each m < d and each lane the tables hold which of the span's
// 16 bytes holds the lane's sample x0 + m and which bit of it; PSHUFB fetches
// the bytes for all lanes at once. Samples past the last column point at the
// last column, so edge columns need no test in the loop. The last spans of a
// row read from a zero-padded copy of the row's end, so no load passes the
// row's bytes.

// (16 K − 1) × f + d + 7 bits must fit in 128: K = 4 for f < 1.5 and 2 for
// f < 2.5.
template <int D>
constexpr int kSelectVectors = D == 1 ? 4 : 2;

template <int D>
struct SelectTables {
  static constexpr int K = kSelectVectors<D>;
  static constexpr LONG kSpans = LONG(kTableBudget / (32 * D * K + sizeof(std::size_t)));
  alignas(32) BYTE index[kSpans][D][K][16];
  alignas(32) BYTE bit[kSpans][D][K][16];
  std::size_t base[kSpans];
};

// The greys of V::kBytes lanes from the span bytes of each sample row.
template <int D, class V>
inline typename V::T SelectGrey(const BYTE (&index)[D][16 * kSelectVectors<D>],
                                const BYTE (&bit)[D][16 * kSelectVectors<D>], int first,
                                const typename V::T* rows, typename V::T increment) {
  using T = typename V::T;
  if constexpr (D == 1) {
    // One sample: 0xFF where its bit is set, which is grey 255.
    const T mask = V::Table(bit[0] + first);
    return V::EqualBytes(V::And(V::Shuffle(rows[0], V::Table(index[0] + first)), mask), mask);
  } else {
    T indexes[D], masks[D];
    for (int m = 0; m < D; ++m) {
      indexes[m] = V::Table(index[m] + first);
      masks[m] = V::Table(bit[m] + first);
    }
    // Count the clear samples (−1 each), so that every test compares with 0.
    const T zero = V::Zero();
    T clear = zero;
    for (int i = 0; i < D; ++i)
      for (int m = 0; m < D; ++m)
        clear = V::AddBytes(clear, V::EqualBytes(V::And(V::Shuffle(rows[i], indexes[m]), masks[m]), zero));
    // Set samples = d² − clear ones. count × increment ≤ 255 in every byte, so
    // a 16-bit multiply never carries from a lane's low byte into its high one.
    return V::MultiplyWords(V::AddBytes(clear, V::Bytes(char(D * D))), increment);
  }
}

template <int D, class V>
void ReduceBySelection(const Job& job) {
  static_assert(D == 1 || D == 2);
  using Tables = SelectTables<D>;
  using T = typename V::T;
  constexpr int K = Tables::K;
  static_assert(16 * K % V::kBytes == 0);
  constexpr LONG kSpanColumns = 16 * K;
  constexpr LONG kStripColumns = kSpanColumns * Tables::kSpans;
  Tables t;
  // The flat view of one span's tables for one m: K vectors of 16 lanes.
  using Flat = const BYTE(&)[D][16 * K];
  const LONG W = job.sourceWidth;
  const std::size_t rowBytes = job.sourceBytes;
  const T increment = V::Words(short(job.increment));
  // Loads from base ≥ tailStart come from the padded copy of the row's end.
  const std::size_t tailStart = rowBytes > 16 ? rowBytes - 16 : 0;

  for (LONG k0 = 0; k0 < job.width; k0 += kStripColumns) {
    const LONG columns = std::min(kStripColumns, job.width - k0);
    const LONG spans = (columns + kSpanColumns - 1) / kSpanColumns;
    LONG directSpans = 0;  // spans whose 16-byte loads stay inside the row
    for (LONG s = 0; s < spans; ++s) {
      const std::int64_t start = BlockOrigin(job.factor, std::int64_t(k0) + kSpanColumns * s);
      const std::size_t base = std::size_t(std::min<std::int64_t>(start, W - 1) >> 3);
      t.base[s] = base;
      for (int v = 0; v < K; ++v)
        for (int lane = 0; lane < 16; ++lane) {
          const LONG c = std::min(kSpanColumns * s + 16 * v + lane, columns - 1);
          const std::int64_t x0 = BlockOrigin(job.factor, std::int64_t(k0) + c);
          for (int m = 0; m < D; ++m) {
            const std::int64_t x = std::min<std::int64_t>(x0 + m, W - 1);
            assert(std::size_t(x >> 3) >= base && std::size_t(x >> 3) - base < 16);
            t.index[s][m][v][lane] = BYTE(std::size_t(x >> 3) - base);
            t.bit[s][m][v][lane] = BYTE(0x80u >> (x & 7));
          }
        }
      if (base + 16 <= rowBytes) directSpans = s + 1;  // bases never decrease
    }
    const LONG innerSpans = std::min(directSpans, columns / kSpanColumns);

    for (LONG j = 0; j < job.height; ++j) {
      const BYTE* rows[D];
      for (int i = 0; i < D; ++i) rows[i] = SampleRow(job, j, i);
      BYTE* out = job.pixels + std::size_t(j) * job.stride + k0;
      for (LONG s = 0; s < innerSpans; ++s) {
        T bytes[D];
        for (int i = 0; i < D; ++i) bytes[i] = V::Span(rows[i] + t.base[s]);
        Flat index = reinterpret_cast<Flat>(t.index[s]);
        Flat bit = reinterpret_cast<Flat>(t.bit[s]);
        for (int first = 0; first < kSpanColumns; first += V::kBytes)
          V::Store(out + kSpanColumns * s + first, SelectGrey<D, V>(index, bit, first, bytes, increment));
      }
      if (innerSpans == spans) continue;

      alignas(16) BYTE tail[D][32] = {};
      for (int i = 0; i < D; ++i) std::memcpy(tail[i], rows[i] + tailStart, rowBytes - tailStart);
      for (LONG s = innerSpans; s < spans; ++s) {
        T bytes[D];
        for (int i = 0; i < D; ++i)
          bytes[i] = s < directSpans ? V::Span(rows[i] + t.base[s]) : V::Span(tail[i] + (t.base[s] - tailStart));
        Flat index = reinterpret_cast<Flat>(t.index[s]);
        Flat bit = reinterpret_cast<Flat>(t.bit[s]);
        for (int first = 0; first < kSpanColumns && kSpanColumns * s + first < columns; first += V::kBytes)
          StoreColumns<V>(out, kSpanColumns * s + first, columns,
                          SelectGrey<D, V>(index, bit, first, bytes, increment));
      }
    }
  }
}

// ---- count planes: d = 3 and 4 (2.5 ≤ f < 4.5) -------------------------------
// The d sample rows of a reduced row are first added bit by bit into planes:
// bit x of plane p is bit p of the number of set pixels in column x (two planes
// for d = 3, three for d = 4). Then each lane takes the d bits from x0 on of
// each plane in one 16-bit window: PSHUFB puts the bytes x0 / 8 and x0 / 8 + 1
// into the lane, a multiply by 2^(x0 mod 8) moves pixel x0 to the top, and the
// top d bits, looked up in a table of popcount × 2^p × increment, give the
// plane's share of the grey. Columns whose block reaches past the last source
// column are done again at the end of each row by the plain count, which
// repeats the last column.

template <int D>
constexpr int kPlanes = D <= 3 ? 2 : 3;

// The two bytes of every lane of a span lie in the 16 from its base:
// (16 K − 1) × f + 15 bits < 128, so K = 2 for f < 3.5 and 1 for f < 4.5.
template <int D>
constexpr int kWindowVectors = D == 3 ? 2 : 1;

template <int D>
struct WindowTables {
  static constexpr int K = kWindowVectors<D>;
  static constexpr LONG kSpans = LONG(kTableBudget / (64 * K + sizeof(std::size_t)));
  alignas(32) BYTE select[kSpans][2][K][16];         // lanes 0–7, then 8–15
  alignas(32) std::uint16_t shift[kSpans][2][K][8];  // 2^(x0 mod 8)
  std::size_t base[kSpans];
};

// The planes of V::kBytes source bytes from first on; bytes past the row's end
// read as 0.
template <int D, class V>
inline void AddRows(const BYTE* const* rows, std::size_t first, std::size_t rowBytes,
                    typename V::T (&plane)[kPlanes<D>]) {
  using T = typename V::T;
  T r[D];
  for (int i = 0; i < D; ++i) {
    if (first + V::kBytes <= rowBytes) {
      r[i] = V::Load(rows[i] + first);
    } else {
      alignas(32) BYTE end[V::kBytes] = {};
      std::memcpy(end, rows[i] + first, rowBytes - first);
      r[i] = V::Load(end);
    }
  }
  // a + b + c as a sum bit and a carry bit; for four rows, + d.
  const T ab = V::Xor(r[0], r[1]);
  const T sum = V::Xor(ab, r[2]);
  const T carry = V::Or(V::And(r[0], r[1]), V::And(ab, r[2]));
  if constexpr (D == 3) {
    plane[0] = sum;
    plane[1] = carry;
  } else {
    const T carry2 = V::And(sum, r[3]);
    plane[0] = V::Xor(sum, r[3]);
    plane[1] = V::Xor(carry, carry2);
    plane[2] = V::And(carry, carry2);
  }
}

template <int D, class V>
void ReduceByPlanes(const Job& job) {
  static_assert(D == 3 || D == 4);
  using Tables = WindowTables<D>;
  using T = typename V::T;
  constexpr int K = Tables::K;
  static_assert(16 * K % V::kBytes == 0);
  constexpr int P = kPlanes<D>;
  constexpr LONG kSpanColumns = 16 * K;
  constexpr LONG kStripColumns = kSpanColumns * Tables::kSpans;
  // Plane bytes a strip can need: its columns × f / 8, and a load's slack.
  constexpr std::size_t kPlaneBytes = (std::size_t(kStripColumns) * 9 / 16 + 96) / 32 * 32;
  using Flat = const BYTE(&)[2][16 * K];
  Tables t;
  // Cleared once: a span's last load may reach past the bytes a row fills.
  alignas(32) BYTE planes[P][kPlaneBytes];
  std::memset(planes, 0, sizeof planes);
  const LONG W = job.sourceWidth;
  const std::size_t rowBytes = job.sourceBytes;
  T greyOfWindow[P];
  for (int p = 0; p < P; ++p) {
    alignas(16) BYTE lut[16];
    for (int w = 0; w < 16; ++w) lut[w] = BYTE(__builtin_popcount(unsigned(w)) * (1u << p) * job.increment);
    greyOfWindow[p] = V::Span(lut);
  }

  for (LONG k0 = 0; k0 < job.width; k0 += kStripColumns) {
    const LONG columns = std::min(kStripColumns, job.width - k0);
    const LONG spans = (columns + kSpanColumns - 1) / kSpanColumns;
    LONG edge = columns;  // the first column whose block reaches past the last source column
    for (LONG s = 0; s < spans; ++s) {
      for (int v = 0; v < K; ++v)
        for (int lane = 0; lane < 16; ++lane) {
          const LONG c = std::min(kSpanColumns * s + 16 * v + lane, columns - 1);
          std::int64_t x0 = BlockOrigin(job.factor, std::int64_t(k0) + c);
          if (x0 + D > W) {
            edge = std::min(edge, c);
            x0 = std::min<std::int64_t>(x0, W - 1);  // any lane will do: it is done again
          }
          const std::size_t a = std::size_t(x0 >> 3);
          if (v == 0 && lane == 0) t.base[s] = a;
          const std::size_t base = t.base[s];
          assert(a >= base && a + 1 - base < 16);
          t.select[s][lane / 8][v][2 * (lane % 8)] = BYTE(a + 1 - base);  // the low byte: the next one
          t.select[s][lane / 8][v][2 * (lane % 8) + 1] = BYTE(a - base);
          t.shift[s][lane / 8][v][lane % 8] = std::uint16_t(1u << (x0 & 7));
        }
    }
    const std::size_t firstByte = t.base[0];
    const std::size_t lastByte = std::min(rowBytes, t.base[spans - 1] + 16);
    assert(lastByte - firstByte + 16 + V::kBytes <= kPlaneBytes);

    for (LONG j = 0; j < job.height; ++j) {
      const BYTE* rows[D];
      for (int i = 0; i < D; ++i) rows[i] = SampleRow(job, j, i);
      for (std::size_t b = firstByte; b < lastByte; b += V::kBytes) {
        T plane[P];
        AddRows<D, V>(rows, b, rowBytes, plane);
        for (int p = 0; p < P; ++p) V::Store(planes[p] + (b - firstByte), plane[p]);
      }
      BYTE* out = job.pixels + std::size_t(j) * job.stride + k0;
      for (LONG s = 0; s < spans; ++s) {
        T bytes[P];
        for (int p = 0; p < P; ++p) bytes[p] = V::Span(planes[p] + (t.base[s] - firstByte));
        Flat select = reinterpret_cast<Flat>(t.select[s]);
        Flat shift = reinterpret_cast<Flat>(t.shift[s]);
        for (int first = 0; first < kSpanColumns && kSpanColumns * s + first < columns; first += V::kBytes) {
          const T selectLow = V::Table(select[0] + first), selectHigh = V::Table(select[1] + first);
          const T shiftLow = V::Table(shift[0] + first), shiftHigh = V::Table(shift[1] + first);
          T grey = V::Zero();
          for (int p = 0; p < P; ++p) {
            const T low = V::template ShiftWordsRight<16 - D>(V::MultiplyWords(V::Shuffle(bytes[p], selectLow), shiftLow));
            const T high = V::template ShiftWordsRight<16 - D>(V::MultiplyWords(V::Shuffle(bytes[p], selectHigh), shiftHigh));
            grey = V::AddBytes(grey, V::Shuffle(greyOfWindow[p], V::PackWords(low, high)));
          }
          StoreColumns<V>(out, kSpanColumns * s + first, columns, grey);
        }
      }
      for (LONG c = edge; c < columns; ++c) {
        const std::int64_t x0 = BlockOrigin(job.factor, std::int64_t(k0) + c);
        unsigned count = 0;
        for (int i = 0; i < D; ++i) count += ClampedRowCount(rows[i], x0, D, W);
        out[c] = BYTE(count * job.increment);
      }
    }
  }
}

}  // namespace
}  // namespace grey_reduction
