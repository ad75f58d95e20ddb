// What the loops of every set share: the job they are handed, the rows they
// read, the greys they write, the row tails the vector loops leave to plain
// code, and the streaming of a row made in a piece of its own. Read by the
// sets' files (GreyReductionPortable.cpp, …Ssse3.cpp, …Avx2.cpp, …Avx512.cpp)
// and, for the Job and the Loop, by the route and the bands.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "framework/win32/WinTypes.h"

namespace grey_reduction {

// Bytes of column tables a loop keeps on its stack, worked out once per strip
// of reduced columns and serving every row of it: the loops allocate nothing
// and cannot fail.
constexpr std::size_t kTableBudget = 32 * 1024;

// A reduction with pixels to fill, worked out once by BuildGreyReduction.
struct Job {
  const BYTE* bits;          // first stored source row
  std::size_t sourceStride;  // bytes from one source row to the next
  std::size_t sourceBytes;   // (W + 7) / 8: the bytes of a row that may be read
  LONG sourceWidth;          // W ≥ 1
  LONG sourceHeight;         // H ≥ 1
  double factor;             // f ≥ 1, finite
  LONG width;                // W' ≥ 1
  LONG height;               // H' ≥ 1
  LONG firstRow;             // the band of reduced rows to fill: firstRow … endRow − 1;
  LONG endRow;               // a loop writes no byte of any other row
  std::size_t stride;        // S'
  BYTE* pixels;              // first reduced row, zero-filled unless zeroAhead
  BYTE flip;                 // XORed into every source byte read: 0xFF when the
                             // clear bits (index 0) are the white ones
  std::int64_t side;         // d ≥ 1
  unsigned increment;        // (255 / d) / d for d ≤ 4; 0 from d = 5 on, where greys are averages
  // Set when the reduced rows are far more than the last-level cache holds.
  // Ordinary stores then first read every line of the block they write into
  // the cache, which doubles the memory traffic of a write-only fill. A loop
  // that honours it makes each row in pieces of a few KiB in a buffer of its
  // own, which stays in the cache, and hands the pieces to StreamBytes (or
  // FillRow does that for it), every byte of the row through it, the tail
  // columns too: an ordinary store into a line that streaming stores are
  // filling waits until that line has gone to memory. A loop with streaming
  // stores of its own may use them instead, under the same rule. No fence is
  // needed: RunInBands fences after every band. Ignoring the flag is correct,
  // only slower.
  bool streamed;
  // Set when the block's rows are not zero yet (only for jobs not streamed):
  // each loop then zeroes them through a RowZeroing, a few hundred KiB at a
  // time just before it fills them, so that the lines the loop writes are
  // already in the cache, brought in by the zeroing without being read.
  // Clear: the rows are zero-filled, as `pixels` says.
  bool zeroAhead;
};

// Zeroes the rows of a job with zeroAhead set ahead of its loop: Before(j) is
// called with every row j, in increasing order, before any byte of row j is
// written; rows are zeroed whole, pads included, kZeroAheadBytes at a time and
// never past job.endRow. A loop that makes its rows in strips calls it in the
// first strip's pass, or for every strip (later passes find their rows
// zeroed). Without zeroAhead it does nothing.
class RowZeroing {
 public:
  explicit RowZeroing(const Job& job) : job_(job), zeroedTo_(job.zeroAhead ? job.firstRow : job.endRow) {}
  void Before(LONG j) {
    if (j >= zeroedTo_) ZeroFrom(j);
  }

 private:
  // Out of line: zeroes the rows from zeroedTo_ on, kZeroAheadBytes of them
  // counted from row j (at least row j, never past job.endRow), and moves
  // zeroedTo_ past them.
  void ZeroFrom(LONG j);
  const Job& job_;
  LONG zeroedTo_;
};

// Bytes of rows zeroed at a time: a few hundred KiB stay in the core's own
// cache until the loop has filled them.
constexpr std::size_t kZeroAheadBytes = 256 * 1024;

// A loop fills rows job.firstRow … job.endRow − 1 of job's reduced picture.
using Loop = void (*)(const Job& job);

// Copies n bytes from `from` to the block at `to` for a loop of a streamed
// job, writing no byte outside to … to + n − 1, with streaming stores: 16 bytes
// at a time, 4 at a time before and after those. Only bytes off a 4-byte
// boundary take ordinary stores; rows start on one, so pieces of a row whose
// lengths are multiples of 4 take none but at the row's end.
void StreamBytes(BYTE* to, const BYTE* from, std::size_t n);

// Fills reduced row `out` of a loop that makes `perByte` pixels of each source
// byte (8 for f == 1, 4 for f == 2, 2 for f == 4): vectors(from, to, o) writes
// the pixels of source bytes from … to − 1 (whole vectors of at most 64
// source bytes, before vectorBytes) at o, and tail(from, o) the rest of the row, the pixels of source bytes from
// `from` on, at o. A streamed job's row is made 4 KiB at a time in a buffer on
// the stack and streamed, its tail with the last piece; any other row is
// written in place. Always inlined: built without the vector instructions, it
// could otherwise not inline the loop's own code, whose every store would
// then reload what it captures.
template <class Vectors, class Tail>
[[gnu::always_inline]] inline void FillRow(const Job& job, BYTE* out, std::size_t vectorBytes, unsigned perByte, Vectors vectors,
                    Tail tail) {
  if (!job.streamed) {
    vectors(std::size_t(0), vectorBytes, out);
    tail(vectorBytes, out + perByte * vectorBytes);
    return;
  }
  constexpr std::size_t kPieceBytes = 4096;
  // A tail holds fewer than 64 source bytes' pixels, and one column more.
  alignas(64) BYTE piece[kPieceBytes + 8 * 64 + 64];
  const std::size_t step = kPieceBytes / perByte;  // a multiple of 64
  for (std::size_t from = 0;; from += step) {
    const std::size_t to = std::min(vectorBytes, from + step);
    vectors(from, to, piece);
    if (to < vectorBytes) {
      StreamBytes(out + perByte * from, piece, perByte * (to - from));
      continue;
    }
    tail(to, piece + perByte * (to - from));
    StreamBytes(out + perByte * from, piece, std::size_t(job.width) - perByte * from);
    return;
  }
}

// The grey of a block of d × d samples of which n count: n × ((255 / d) / d)
// for d ≤ 4, and from d = 5 on the average rounded half up, (255 n + ⌊d² / 2⌋)
// / d². d² stays far below 2^56: a block side exceeds neither 2W + 1 nor 2H + 1,
// and the source's W × H pixels are in memory.
inline unsigned GreyOfCount(std::uint64_t n, std::int64_t d) {
  const std::uint64_t samples = std::uint64_t(d) * std::uint64_t(d);
  if (d <= 4) return unsigned(n * (255 / samples));
  return unsigned((255 * n + samples / 2) / samples);
}

// r(index × f): where block number index starts along a row or a column.
inline std::int64_t BlockOrigin(double f, std::int64_t index) {
  return static_cast<std::int64_t>(static_cast<double>(index) * f + 0.5);
}

// The source row that sample row i of reduced row j reads; rows past the last
// one take the last row.
inline const BYTE* SampleRow(const Job& job, LONG j, int i) {
  std::int64_t y = BlockOrigin(job.factor, j) + i;
  if (y > job.sourceHeight - 1) y = job.sourceHeight - 1;
  return job.bits + static_cast<std::size_t>(y) * job.sourceStride;
}

// Counted samples among columns x0 … x0 + d − 1 of one source row (d ≤ 15),
// columns past the last one taking the last column; a pixel counts when its
// bit XOR flip's is set. Reads only bytes of pixels < W.
unsigned ClampedRowCount(const BYTE* row, std::int64_t x0, int d, LONG W, BYTE flip);

// Row loops of the whole-number factors, from source byte fromByte on to the
// row's end (the vector loops do the bytes before it), each source byte read
// XOR flip:
//   f == 1: out[x] is 255 or 0 for source pixel x;
//   f == 2: out[k] counts rows[0..1] × columns 2k, 2k + 1, times 63;
//   f == 4: out[k] counts rows[0..3] × columns 4k … 4k + 3, times 15.
void IdentityRow(const BYTE* row, BYTE* out, LONG W, std::size_t fromByte, BYTE flip);
void HalveRow(const BYTE* const* rows, BYTE* out, LONG W, LONG outWidth, std::size_t fromByte, BYTE flip);
void QuarterRow(const BYTE* const* rows, BYTE* out, LONG W, LONG outWidth, std::size_t fromByte, BYTE flip);

}  // namespace grey_reduction
