// The grey-level reduction of a monochrome bitmap: every reduced pixel is the
// average brightness of a square block of source pixels, an 8-bit index into a
// 256-entry grey table. Pure computation over caller-owned memory: the document
// allocates the block, this fills it.
//
// With f the factor and r(x) = x + 0.5 truncated (in double precision), the
// reduced picture is W' = r(W / f) by H' = r(H / f) pixels; reduced pixel (j, k)
// counts the white pixels n among source rows r(j f) … r(j f) + d − 1 and
// columns r(k f) … r(k f) + d − 1, d = r(f). For d ≤ 4 (every text of the zoom list) it
// is n times (255 / d) / d in integer division; from d = 5 on, where that
// increment would darken white paper and reach 0 at d = 16, it is the average
// rounded half up, (255 n + ⌊d² / 2⌋) / d², so an all-white block is 255. The
// white pixels are those of the source table's brighter entry: the set bits,
// or the clear ones when entry 1 is the darker colour (WhitePixelsOf). Samples
// past the last source row or column take the value of the nearest source pixel
// (the last row or column), so a white page stays white up to its edges.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/win32/WinTypes.h"

struct GreyReductionLayout {
  LONG width;              // W'
  LONG height;             // H'
  DWORD stride;            // S': W' rounded up to a multiple of 4 bytes
  std::size_t pixelBytes;  // S' × H', also the header's biSizeImage
  std::size_t blockBytes;  // 40-byte header + 1024-byte grey table + pixelBytes
  std::int64_t side;       // d = r(f); 0 when the reduction has no pixels (never
                           // computed then, so f = +infinity is fine)
};

// Which source pixels are white and counted.
enum class WhitePixels {
  kSetBits,    // index 1
  kClearBits,  // index 0
};

// From the source's two-entry colour table (4-byte entries: blue, green, red,
// reserved): kClearBits when entry 1 is darker than entry 0, brightness being
// Y = 299 R + 587 G + 114 B; else, equal brightness included, kSetBits.
WhitePixels WhitePixelsOf(const BYTE* colourTable);

// Size of the header and the grey table in front of the reduced pixel rows.
constexpr std::size_t kGreyReductionPixelOffset = 40 + 256 * 4;

// Works out the reduced picture's layout for a source of W × H pixels.
// False, with *layout untouched, when there is nothing to do (f below 1 or not a
// number, a null layout) or the result cannot be represented: a negative source
// size, a row stride whose 32-bit arithmetic ((W' × 8 + 31) / 32) × 4 would
// wrap, an image size S' × H' beyond the 32-bit biSizeImage, or a block size
// beyond size_t. f = +infinity gives a 0 × 0 reduction of 1064 bytes.
bool PlanGreyReduction(LONG sourceWidth, LONG sourceHeight, double f, GreyReductionLayout* layout);

// Whether BuildGreyReduction needs a zero-filled block for this layout.
// Reductions of 4 MiB of pixels and more zero their rows themselves, a few
// hundred KiB at a time just before filling them: the zeroing brings those
// lines into the cache without reading them, so the fill that follows writes
// to the cache, where a block zeroed whole beforehand has mostly left it
// again. Smaller ones, which stay in the cache, and those whose rows are
// streamed to memory (64 MiB of pixels and more) need the block zero-filled.
bool GreyReductionNeedsZeroedBlock(const GreyReductionLayout& layout);

// Fills block (layout.blockBytes bytes; zero-filled by the caller when
// GreyReductionNeedsZeroedBlock says so, else of any content) with the
// reduction of a W × H source of 1 bit per pixel whose white pixels are the
// kind `white` names (sources above 64 Mpx are done by several threads, each
// over a band of rows, with the same bytes as on one). Every byte of the
// block ends up as below, whatever it held:
//   - the 40-byte header: sourceHeader40 copied, then biWidth W', biHeight H',
//     biBitCount 8, biClrUsed 0 and biSizeImage S' × H';
//   - the grey table, entry i being (i, i, i, 0);
//   - the pixel rows in the source's order (its first stored row first), the
//     bytes after the W' pixels of each row 0.
// sourceBits holds H rows, sourceStride bytes apart; of each row only its first
// (W + 7) / 8 bytes are read, and pad bits past pixel W − 1 count for nothing.
// No source byte is read when the reduction has no pixels; sourceBits may then
// be null.
// Does nothing when layout is not what PlanGreyReduction gives for (W, H, f),
// when block or sourceHeader40 is null, or when the source rows are needed and
// sourceBits is null or sourceStride is shorter than (W + 7) / 8.
void BuildGreyReduction(const BYTE* sourceHeader40, const BYTE* sourceBits, LONG W, LONG H,
                        DWORD sourceStride, double f, const GreyReductionLayout& layout, BYTE* block,
                        WhitePixels white);
