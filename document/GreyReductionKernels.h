// The kernels behind BuildGreyReduction: one portable set for any CPU and, on
// x86-64, SSSE3 and AVX2 sets chosen at run time. Callers other than
// GreyReduction.cpp are the tests, which run every set against the literal loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/win32/WinTypes.h"

struct GreyReductionLayout;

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
  std::size_t stride;        // S'
  BYTE* pixels;              // first reduced row, zero-filled
  int side;                  // d, 1 to 15 (larger sides have increment 0)
  unsigned increment;        // (255 / d) / d, at least 1
};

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

// Set samples among columns x0 … x0 + d − 1 of one source row (d ≤ 15), columns
// past the last one taking the last column. Reads only bytes of pixels < W.
unsigned ClampedRowCount(const BYTE* row, std::int64_t x0, int d, LONG W);

// Row loops of the whole-number factors, from source byte fromByte on to the
// row's end (the vector kernels do the bytes before it):
//   f == 1: out[x] is 255 or 0 for source pixel x;
//   f == 2: out[k] counts rows[0..1] × columns 2k, 2k + 1, times 63;
//   f == 4: out[k] counts rows[0..3] × columns 4k … 4k + 3, times 15.
void IdentityRow(const BYTE* row, BYTE* out, LONG W, std::size_t fromByte);
void HalveRow(const BYTE* const* rows, BYTE* out, LONG W, LONG outWidth, std::size_t fromByte);
void QuarterRow(const BYTE* const* rows, BYTE* out, LONG W, LONG outWidth, std::size_t fromByte);

// The whole reduction with plain C++.
void ReducePortable(const Job& job);

#if defined(__x86_64__)
// True when this CPU has SSSE3 (PSHUFB).
bool CpuHasSsse3();
// The whole reduction with SSSE3; only to be called when CpuHasSsse3().
void ReduceSsse3(const Job& job);
// True when this CPU has AVX2 (and SSSE3).
bool CpuHasAvx2();
// The whole reduction with AVX2 where it pays; only when CpuHasAvx2().
void ReduceAvx2(const Job& job);
#endif

// BuildGreyReduction with the kernel given instead of the one chosen for this
// CPU, so that the tests can hold every kernel against the literal loop.
using Kernel = void (*)(const Job& job);
void BuildWithKernel(const BYTE* sourceHeader40, const BYTE* sourceBits, LONG W, LONG H, DWORD sourceStride,
                     double f, const GreyReductionLayout& layout, BYTE* block, Kernel kernel);

}  // namespace grey_reduction
