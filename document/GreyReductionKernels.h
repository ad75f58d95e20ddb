// The loops behind BuildGreyReduction and the one place that chooses among
// them. There is a portable set of loops for any CPU and, on x86-64, SSSE3 and
// AVX2 sets; ChooseRoute picks the path for a factor and the loop that runs it.
// Callers other than GreyReduction.cpp are the tests, which run every set
// against the literal loop and check the path each named factor takes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "framework/win32/WinTypes.h"

struct GreyReductionLayout;
enum class WhitePixels;

namespace grey_reduction {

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
  BYTE* pixels;              // first reduced row, zero-filled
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
};

// Copies n bytes from `from` to the block at `to` for a loop of a streamed
// job, writing no byte outside to … to + n − 1, with streaming stores: 16 bytes
// at a time, 4 at a time before and after those. Only bytes off a 4-byte
// boundary take ordinary stores; rows start on one, so pieces of a row whose
// lengths are multiples of 4 take none but at the row's end.
void StreamBytes(BYTE* to, const BYTE* from, std::size_t n);
// Makes the streaming stores of this thread visible to the others.
void FenceStreamedBytes();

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

// ---- paths and the dispatcher ------------------------------------------------

// The ways a reduction is filled. Whole-number factors have loops of their own
// only when f is exactly d: then every block starts on a multiple of d.
enum class Path {
  kNothingToFill,  // no pixels
  kSpreadBytes,    // f == 1: each source byte spread to 8 pixels
  kPixelPairs,     // f == 2: pixel pairs of two rows
  kNibbles,        // f == 4: nibbles of four rows
  kSelectBytes,    // d = 1 or 2 otherwise: the bytes of each column selected (PSHUFB)
  kCountPlanes,    // d = 3 or 4 otherwise: bit planes of the column counts
  kColumnCounts,   // any other d up to 255: a count per source column, d neighbours summed
  kWideBlocks,     // d ≥ 256: each block's rows counted a word at a time
};
const char* PathName(Path path);

// The sets of loops, each needing what the one before it needs.
enum class KernelSet { kPortable, kSsse3, kAvx2, kAvx512 };
const char* KernelSetName(KernelSet set);
// The widest set this CPU runs.
KernelSet BestKernelSet();

using Loop = void (*)(const Job& job);

// What runs for a factor: the path, and the loop of that path from the widest
// set (not wider than the one asked for) that has one.
struct Route {
  Path path;
  KernelSet loopSet;  // the set whose loop runs it
  Loop loop;          // null for kNothingToFill
};

// THE choice of a loop: from the block side d (0 when there are no pixels),
// whether f is exactly d, and the widest set that may be used.
Route ChooseRoute(std::int64_t side, bool wholeFactor, KernelSet available);

// The loops each set has; null where it has none of its own and the next
// narrower set's loop runs.
struct Loops {
  Loop spreadBytes;
  Loop pixelPairs;
  Loop nibbles;
  Loop selectBytes[2];  // d = 1, 2
  Loop countPlanes[2];  // d = 3, 4
  Loop columnCounts;
  Loop wideBlocks;
};
const Loops& PortableLoops();
#if defined(__x86_64__)
// Only to be run when the CPU has SSSE3 (PSHUFB), AVX2, respectively the
// AVX-512 of byte permutes and bit selection (F, BW, VL, VBMI and BITALG).
const Loops& Ssse3Loops();
const Loops& Avx2Loops();
const Loops& Avx512Loops();
bool CpuHasSsse3();
bool CpuHasAvx2();
bool CpuHasAvx512();
// Loops of the AVX-512 set (GreyReductionAvx512Counts.cpp), like the rest of
// it only to be run where CpuHasAvx512(): f == 2, and the count planes of d = 3
// and 4.
void ReducePixelPairsAvx512(const Job& job);
void ReduceCountPlanes3Avx512(const Job& job);
void ReduceCountPlanes4Avx512(const Job& job);
#endif

// Runs loop over the rows of job. Sources of more pixels than the threading
// threshold (64 Mi by default) are filled in bands of rows by worker threads
// (one for every 8 Mi source pixels, at most one per hardware thread) and the
// calling thread, each taking the next band as it finishes one, up to four
// bands per thread; the bytes are the same as on one thread, since every
// reduced row is made from the source alone. Threads that cannot be started
// leave their bands to the others. Every band of a streamed job ends with a
// fence.
void RunInBands(Loop loop, const Job& job);
// For the tests: source pixels above which bands are used, the most threads to
// use (0: one per hardware thread) and the fewest rows a band may have; gives
// the values before.
struct Threading {
  std::uint64_t thresholdPixels;
  unsigned maxThreads;
  LONG leastRowsPerBand;
};
Threading SetThreading(Threading threading);
// Reduced pixel bytes from which a job is streamed (64 MiB by default, see
// GreyReductionBands.cpp); for the tests, which stream small pictures through
// it. Gives the value before.
std::uint64_t SetStreamedBytes(std::uint64_t bytes);
// Whether a reduction of this many pixel bytes is streamed.
bool StreamedOutput(std::uint64_t pixelBytes);

// BuildGreyReduction with the loops of the given set (at most the widest this
// CPU runs) instead of the widest, so that the tests can hold every set against
// the literal loop. Gives the route it took: kNothingToFill when it filled no
// pixel, also when it left the block alone.
Route BuildWithKernelSet(const BYTE* sourceHeader40, const BYTE* sourceBits, LONG W, LONG H, DWORD sourceStride,
                         double f, const GreyReductionLayout& layout, BYTE* block, WhitePixels white,
                         KernelSet set);

}  // namespace grey_reduction
