// The portable set of loops: plain C++ for any CPU, its table, and the row
// tails the vector loops leave over. The count-plane loop of the block sides
// from 13 on is the vector sets' body, compiled here over 8-byte words.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "document/GreyReductionBlockCounts.h"
#include "document/GreyReductionLoopKit.h"
#include "document/GreyReductionSets.h"

namespace grey_reduction {
namespace {

// Source pixel x is bit 7 − (x mod 8) of byte x / 8: the leftmost pixel is the
// top bit.
inline unsigned PixelBit(const BYTE* row, std::int64_t x, BYTE flip) {
  return ((row[x >> 3] ^ flip) >> (7 - (x & 7))) & 1u;
}

// For f == 1: byte → its 8 pixels, 255 for a set bit, 0 for a clear one.
constexpr std::array<std::array<BYTE, 8>, 256> MakeExpandTable() {
  std::array<std::array<BYTE, 8>, 256> table{};
  for (unsigned v = 0; v < 256; ++v)
    for (unsigned m = 0; m < 8; ++m) table[v][m] = ((v >> (7 - m)) & 1u) ? 255 : 0;
  return table;
}
// For f == 2: byte → the set bits of each of its four pixel pairs, left first.
constexpr std::array<std::array<BYTE, 4>, 256> MakePairTable() {
  std::array<std::array<BYTE, 4>, 256> table{};
  for (unsigned v = 0; v < 256; ++v)
    for (unsigned c = 0; c < 4; ++c) table[v][c] = BYTE(((v >> (7 - 2 * c)) & 1u) + ((v >> (6 - 2 * c)) & 1u));
  return table;
}
// For f == 4: byte → the set bits of its left and right nibble.
constexpr std::array<std::array<BYTE, 2>, 256> MakeNibbleTable() {
  std::array<std::array<BYTE, 2>, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    table[v][0] = BYTE(std::popcount(v >> 4));
    table[v][1] = BYTE(std::popcount(v & 15u));
  }
  return table;
}
constexpr auto kExpand = MakeExpandTable();
constexpr auto kPairs = MakePairTable();
constexpr auto kNibbles = MakeNibbleTable();

// For any other factor: byte → its 8 pixels as counts of 0 or 1.
constexpr std::array<std::array<BYTE, 8>, 256> MakeBitTable() {
  std::array<std::array<BYTE, 8>, 256> table{};
  for (unsigned v = 0; v < 256; ++v)
    for (unsigned m = 0; m < 8; ++m) table[v][m] = BYTE((v >> (7 - m)) & 1u);
  return table;
}
constexpr auto kBits = MakeBitTable();

// out[c] = the grey of the sum of the d counts from origin[c] on; D is d, or 0
// for a d known only at run time. grey[n] is the grey of n counted samples.
template <int D>
void SumColumns(const BYTE* counts, const std::int64_t* origin, std::int64_t first, LONG columns, const BYTE* grey,
                BYTE* out, int d = D) {
  for (LONG c = 0; c < columns; ++c) {
    const BYTE* sample = counts + (origin[c] - first);
    unsigned count = 0;
    for (int m = 0; m < (D ? D : d); ++m) count += sample[m];
    out[c] = grey[count];
  }
}

// Any factor with d ≤ 255, a strip of columns at a time. For each reduced row
// the d sample rows are added up pixel by pixel into one byte per source
// column (eight at a time, none exceeds d ≤ 255), over the columns the strip
// reads; columns past the last one repeat it. A reduced pixel is then the sum
// of d neighbouring bytes, turned into its grey by a table.
void ReduceAnyFactor(const Job& job) {
  constexpr LONG kStripColumns = 1024;
  constexpr std::size_t kCountBytes = 16384;
  std::int64_t origin[kStripColumns];
  BYTE counts[kCountBytes];
  BYTE grey[255 * 255 + 1];
  const int d = int(job.side);
  assert(d >= 1 && d <= 255);
  for (int n = 0; n <= d * d; ++n) grey[n] = BYTE(GreyOfCount(unsigned(n), d));
  const LONG W = job.sourceWidth;
  // The source columns a strip of c columns reads: at most (c − 1) × f + 1 + d,
  // up to 7 more in front to start on a byte and 7 behind to end on one.
  const LONG stripColumns =
      LONG(std::min<double>(kStripColumns, std::floor(double(kCountBytes - 32 - d) / job.factor) + 1));

  RowZeroing zeroing(job);
  for (LONG k0 = 0; k0 < job.width; k0 += stripColumns) {
    const LONG columns = std::min(stripColumns, job.width - k0);
    for (LONG c = 0; c < columns; ++c) origin[c] = BlockOrigin(job.factor, std::int64_t(k0) + c);
    // Source columns [first, end) are read; first starts a byte, and only the
    // columns below W come from the rows.
    const std::int64_t first = std::min<std::int64_t>(origin[0], W - 1) & ~std::int64_t(7);
    const std::int64_t end = std::max<std::int64_t>(origin[columns - 1] + d, first + 1);
    const std::int64_t inside = std::min<std::int64_t>(end, W);
    const std::size_t firstByte = std::size_t(first >> 3);
    const std::size_t endByte = std::size_t((inside + 7) >> 3);
    assert(std::size_t(end - first) <= kCountBytes && 8 * (endByte - firstByte) <= kCountBytes);

    for (LONG j = job.firstRow; j < job.endRow; ++j) {
      zeroing.Before(j);
      std::memset(counts, 0, 8 * (endByte - firstByte));
      for (int i = 0; i < d; ++i) {
        const BYTE* row = SampleRow(job, j, i);
        for (std::size_t b = firstByte; b < endByte; ++b) {
          std::uint64_t sum, bits;
          std::memcpy(&sum, counts + 8 * (b - firstByte), 8);
          std::memcpy(&bits, kBits[row[b] ^ job.flip].data(), 8);
          sum += bits;  // bytes of at most 255: no carry between them
          std::memcpy(counts + 8 * (b - firstByte), &sum, 8);
        }
      }
      // Pad bits and columns past the last one take the last column.
      for (std::int64_t x = inside; x < end; ++x) counts[x - first] = counts[W - 1 - first];
      BYTE* out = job.pixels + std::size_t(j) * job.stride + k0;
      switch (d) {
        case 1: SumColumns<1>(counts, origin, first, columns, grey, out); break;
        case 2: SumColumns<2>(counts, origin, first, columns, grey, out); break;
        case 3: SumColumns<3>(counts, origin, first, columns, grey, out); break;
        default: SumColumns<0>(counts, origin, first, columns, grey, out, d); break;
      }
    }
  }
}

// Set bits among bits [from, from + length) of a row, the leftmost pixel the
// top bit of byte 0; length ≥ 1, and only the bytes holding those bits are read.
std::uint64_t RowRangeSetBits(const BYTE* row, std::int64_t from, std::int64_t length) {
  std::int64_t b = from >> 3;
  const std::int64_t last = (from + length - 1) >> 3;
  const unsigned head = 0xFFu >> (from & 7);                      // bits of byte b from `from` on
  const unsigned tail = 0xFFu << (7 - ((from + length - 1) & 7));  // bits of byte last up to the end
  if (b == last) return unsigned(std::popcount(unsigned(row[b]) & head & tail & 0xFFu));
  std::uint64_t count = unsigned(std::popcount(unsigned(row[b]) & head));
  for (++b; b + 8 <= last; b += 8) {
    std::uint64_t word;
    std::memcpy(&word, row + b, 8);
    count += unsigned(std::popcount(word));
  }
  for (; b < last; ++b) count += unsigned(std::popcount(unsigned(row[b])));
  return count + unsigned(std::popcount(unsigned(row[last]) & tail & 0xFFu));
}

// Counted samples among columns x0 … x0 + d − 1 of a row, columns past the
// last one taking the last column.
std::uint64_t BlockRowCount(const BYTE* row, std::int64_t x0, std::int64_t d, LONG W, BYTE flip) {
  const std::int64_t inside = std::clamp<std::int64_t>(W - x0, 0, d);
  std::uint64_t count = 0;
  if (inside > 0) {
    count = RowRangeSetBits(row, x0, inside);
    if (flip) count = std::uint64_t(inside) - count;
  }
  if (inside < d) count += std::uint64_t(d - inside) * PixelBit(row, W - 1, flip);
  return count;
}

// d ≥ 256 (below 0.4 %): few reduced pixels, each of many whole words. The d
// sample rows past the last source row are all that row: counted once.
void ReduceWideBlocks(const Job& job) {
  const std::int64_t d = job.side;
  const std::int64_t H = job.sourceHeight;
  RowZeroing zeroing(job);
  for (LONG j = job.firstRow; j < job.endRow; ++j) {
    zeroing.Before(j);
    const std::int64_t y0 = BlockOrigin(job.factor, j);
    const std::int64_t rowsInside = std::clamp<std::int64_t>(H - 1 - y0, 0, d);  // rows y0 … H − 2
    BYTE* out = job.pixels + std::size_t(j) * job.stride;
    for (LONG k = 0; k < job.width; ++k) {
      const std::int64_t x0 = BlockOrigin(job.factor, k);
      std::uint64_t n = 0;
      for (std::int64_t i = 0; i < rowsInside; ++i)
        n += BlockRowCount(job.bits + std::size_t(y0 + i) * job.sourceStride, x0, d, job.sourceWidth, job.flip);
      const BYTE* lastRow = job.bits + std::size_t(H - 1) * job.sourceStride;
      n += std::uint64_t(d - rowsInside) * BlockRowCount(lastRow, x0, d, job.sourceWidth, job.flip);
      out[k] = BYTE(GreyOfCount(n, d));
    }
  }
}

}  // namespace

unsigned ClampedRowCount(const BYTE* row, std::int64_t x0, int d, LONG W, BYTE flip) {
  std::int64_t inside = std::clamp<std::int64_t>(W - x0, 0, d);
  unsigned count = 0;
  if (inside > 0) {
    // Bits x0 … x0 + inside − 1 span at most three bytes (7 + 15 bits).
    const std::int64_t first = x0 >> 3;
    const std::int64_t last = (x0 + inside - 1) >> 3;
    std::uint32_t window = 0;
    for (std::int64_t b = first; b <= last; ++b) window = (window << 8) | BYTE(row[b] ^ flip);
    const int loaded = int(8 * (last - first + 1));
    window >>= loaded - int(x0 & 7) - int(inside);
    window &= (std::uint32_t(1) << inside) - 1;
    count = unsigned(std::popcount(window));
  }
  if (inside < d) count += unsigned(d - inside) * PixelBit(row, W - 1, flip);
  return count;
}

void IdentityRow(const BYTE* row, BYTE* out, LONG W, std::size_t fromByte, BYTE flip) {
  const std::size_t fullBytes = std::size_t(W) / 8;
  for (std::size_t b = fromByte; b < fullBytes; ++b) std::memcpy(out + 8 * b, kExpand[row[b] ^ flip].data(), 8);
  for (LONG x = LONG(8 * fullBytes); x < W; ++x) out[x] = PixelBit(row, x, flip) ? 255 : 0;
}

void HalveRow(const BYTE* const* rows, BYTE* out, LONG W, LONG outWidth, std::size_t fromByte, BYTE flip) {
  const std::size_t fullBytes = std::size_t(W) / 8;
  for (std::size_t b = fromByte; b < fullBytes; ++b) {
    // Four counts of at most 4 side by side; times 63 each stays below 256,
    // so no byte carries into the next one.
    std::uint32_t top, bottom;
    std::memcpy(&top, kPairs[rows[0][b] ^ flip].data(), 4);
    std::memcpy(&bottom, kPairs[rows[1][b] ^ flip].data(), 4);
    const std::uint32_t grey = (top + bottom) * 63u;
    std::memcpy(out + 4 * b, &grey, 4);
  }
  for (LONG k = LONG(4 * fullBytes); k < outWidth; ++k)
    out[k] = BYTE(63 * (ClampedRowCount(rows[0], 2 * std::int64_t(k), 2, W, flip) +
                        ClampedRowCount(rows[1], 2 * std::int64_t(k), 2, W, flip)));
}

void QuarterRow(const BYTE* const* rows, BYTE* out, LONG W, LONG outWidth, std::size_t fromByte, BYTE flip) {
  const std::size_t fullBytes = std::size_t(W) / 8;
  for (std::size_t b = fromByte; b < fullBytes; ++b) {
    // Two counts of at most 16 side by side; times 15 each stays below 256.
    std::uint16_t sum = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint16_t counts;
      std::memcpy(&counts, kNibbles[rows[i][b] ^ flip].data(), 2);
      sum = std::uint16_t(sum + counts);
    }
    const std::uint16_t grey = std::uint16_t(sum * 15u);
    std::memcpy(out + 2 * b, &grey, 2);
  }
  for (LONG k = LONG(2 * fullBytes); k < outWidth; ++k) {
    unsigned count = 0;
    for (int i = 0; i < 4; ++i) count += ClampedRowCount(rows[i], 4 * std::int64_t(k), 4, W, flip);
    out[k] = BYTE(15 * count);
  }
}

namespace {

// The rows of the whole-number factors, a reduced row at a time.
template <int D>
void ReduceWholeFactor(const Job& job) {
  RowZeroing zeroing(job);
  for (LONG j = job.firstRow; j < job.endRow; ++j) {
    zeroing.Before(j);
    const BYTE* rows[D];
    for (int i = 0; i < D; ++i) rows[i] = SampleRow(job, j, i);
    BYTE* out = job.pixels + static_cast<std::size_t>(j) * job.stride;
    if constexpr (D == 1)
      IdentityRow(rows[0], out, job.sourceWidth, 0, job.flip);
    else if constexpr (D == 2)
      HalveRow(rows, out, job.sourceWidth, job.width, 0, job.flip);
    else
      QuarterRow(rows, out, job.sourceWidth, job.width, 0, job.flip);
  }
}

}  // namespace
}  // namespace grey_reduction

// The count-plane loop, the one the vector sets compile too, here over 8-byte
// words of plain C++: the block sides from 13 on (see the table).
#include "document/GreyReductionBlockCountsBody.inc"

namespace grey_reduction {
namespace {

// A "vector" of one 8-byte word: the count planes' adds are bitwise, so any
// width serves, and the blocks are counted a word at a time.
struct Word64 {
  using T = std::uint64_t;
  static constexpr std::size_t kBytes = 8;
  static T Zero() { return 0; }
  static T Load(const BYTE* p) {
    T x;
    std::memcpy(&x, p, kBytes);
    return x;
  }
  static T LoadPart(const BYTE* p, std::size_t n) {
    T x = 0;
    std::memcpy(&x, p, n);
    return x;
  }
  static void Store(BYTE* p, T v) { std::memcpy(p, &v, kBytes); }
  static void FullAdd(T a, T b, T c, T& sum, T& carry) {
    const T half = a ^ b;
    sum = half ^ c;
    carry = (a & b) | (half & c);
  }
  static void HalfAdd(T a, T b, T& sum, T& carry) {
    sum = a ^ b;
    carry = a & b;
  }
};

void ReduceBlockCountsPortable(const Job& job) { ReduceCountedBy<Word64, WordBlocks>(job); }

// Every path but the vector sets' own: d = 1 … 4 other than f == 1, 2 and 4
// are column counts here. From d = 13 on the blocks are counted in planes, up
// to the widest side those count: below it, counting a block's planes a word at
// a time without POPCNT costs more than the column counts (twice as much at
// d = 5, a third more at d = 10), and above it less (a tenth less at d = 13,
// half at d = 50). The loop of wide blocks, right for every side, takes the
// wider ones.
constexpr LoopRow kPortableLoops[] = {
    {Path::kSpreadBytes, 1, 1, ReduceWholeFactor<1>},
    {Path::kPixelPairs, 2, 2, ReduceWholeFactor<2>},
    {Path::kNibbles, 4, 4, ReduceWholeFactor<4>},
    {Path::kColumnCounts, 1, 12, ReduceAnyFactor},
    {Path::kColumnCounts, 13, 255, ReduceBlockCountsPortable},
    {Path::kWideBlocks, 256, kWidestPlaneSide, ReduceBlockCountsPortable},
    {Path::kWideBlocks, 1, kAnySide, ReduceWideBlocks},
};

}  // namespace

LoopTable PortableLoops() { return kPortableLoops; }

}  // namespace grey_reduction
