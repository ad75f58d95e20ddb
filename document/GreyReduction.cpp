/*
 * Plans and builds an 8-bit grey reduction of a 1-bit picture in memory the caller owns.
 * PlanGreyReduction comes first: its layout gives the block size to allocate, and
 * GreyReductionNeedsZeroedBlock tells whether that block must be zero-filled. BuildGreyReduction
 * then passes everything to BuildWithKernelSet, which plans again to check the layout, writes
 * header and grey table, and describes the pixel work in a Job that RunInBands carries out with
 * the chosen loop.
 */
#include "document/GreyReduction.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "document/GreyReductionBands.h"
#include "document/GreyReductionKnobs.h"
#include "document/GreyReductionLoopKit.h"
#include "document/GreyReductionRoute.h"

namespace {

// r(x): x + 0.5 truncated toward zero. Only called with 0 ≤ x < 2^31 − 0.5.
std::int64_t Round(double x) { return static_cast<std::int64_t>(x + 0.5); }

// Compares field by field because the struct can contain padding bytes, which a memcmp would
// compare too.
bool SameLayout(const GreyReductionLayout& a, const GreyReductionLayout& b) {
  return a.width == b.width && a.height == b.height && a.stride == b.stride && a.pixelBytes == b.pixelBytes &&
         a.blockBytes == b.blockBytes && a.side == b.side;
}

// Fields not overwritten here, such as the resolution, keep the source's values. A biClrUsed of 0
// stands for the full 256 entries at 8 bits per pixel; the source's own count would describe its
// two-colour table.
void WriteHeader(const BYTE* sourceHeader40, const GreyReductionLayout& layout, BYTE* block) {
  std::memcpy(block, sourceHeader40, 40);
  WriteField<LONG>(block + offsetof(BITMAPINFOHEADER, biWidth), layout.width);
  WriteField<LONG>(block + offsetof(BITMAPINFOHEADER, biHeight), layout.height);
  WriteField<WORD>(block + offsetof(BITMAPINFOHEADER, biBitCount), 8);
  WriteField<DWORD>(block + offsetof(BITMAPINFOHEADER, biSizeImage), DWORD(layout.pixelBytes));
  WriteField<DWORD>(block + offsetof(BITMAPINFOHEADER, biClrUsed), 0);
  // Entry i is grey level i: blue, green and red i, the fourth byte 0.
  BYTE* table = block + 40;
  for (unsigned i = 0; i < 256; ++i) {
    table[4 * i + 0] = BYTE(i);
    table[4 * i + 1] = BYTE(i);
    table[4 * i + 2] = BYTE(i);
    table[4 * i + 3] = 0;
  }
}

}  // namespace

// The weights add up to 1000, so the largest sum is 255000 and integers suffice. With entry 0
// white and entry 1 black, 0 < 255000 gives kClearBits.
WhitePixels WhitePixelsOf(const BYTE* colourTable) {
  auto brightness = [](const BYTE* entry) {
    return 299 * unsigned(entry[2]) + 587 * unsigned(entry[1]) + 114 * unsigned(entry[0]);
  };
  return brightness(colourTable + 4) < brightness(colourTable) ? WhitePixels::kClearBits : WhitePixels::kSetBits;
}

bool PlanGreyReduction(LONG sourceWidth, LONG sourceHeight, double f, GreyReductionLayout* layout) {
  if (layout == nullptr || !(f >= 1.0)) return false;  // also refuses NaN
  if (sourceWidth < 0 || sourceHeight < 0) return false;

  // f ≥ 1, so W / f < 2^31 and the rounding fits; f = +infinity gives 0.
  const std::int64_t width = Round(double(sourceWidth) / f);
  // A small side can round to nothing: height 2 with f = 5 gives 0.4 + 0.5, truncated to 0. That
  // is a valid layout without pixels, not a failure.
  const std::int64_t height = Round(double(sourceHeight) / f);
  if (width > std::numeric_limits<LONG>::max() || height > std::numeric_limits<LONG>::max()) return false;

  // The stride formula is 32-bit unsigned arithmetic wherever a header's
  // stride is worked out; a width for which it wraps cannot be described.
  const std::uint64_t strideBits = std::uint64_t(width) * 8 + 31;
  // The widest row that passes is 536870908 pixels, where width × 8 + 31 is exactly 4294967295.
  if (strideBits > std::numeric_limits<DWORD>::max()) return false;
  const std::uint64_t stride = strideBits / 32 * 4;
  const std::uint64_t pixelBytes = stride * std::uint64_t(height);  // < 2^32 × 2^31
  if (pixelBytes > std::numeric_limits<DWORD>::max()) return false;  // biSizeImage
  // Keeps the blockBytes sum below from wrapping where size_t has 32 bits.
  if (pixelBytes > std::numeric_limits<std::size_t>::max() - kGreyReductionPixelOffset) return false;

  GreyReductionLayout result;
  result.width = LONG(width);
  result.height = LONG(height);
  result.stride = DWORD(stride);
  result.pixelBytes = std::size_t(pixelBytes);
  result.blockBytes = kGreyReductionPixelOffset + std::size_t(pixelBytes);
  // d only matters when there are pixels. Then W / f ≥ 0.5, so f ≤ 2W < 2^32
  // and r(f) fits; an infinite f never gets here.
  result.side = (width > 0 && height > 0) ? Round(f) : 0;
  *layout = result;
  return true;
}

bool GreyReductionNeedsZeroedBlock(const GreyReductionLayout& layout) {
  return !grey_reduction::ZeroesAhead(layout.pixelBytes);
}

// Returns the route taken, or one with a null loop when the arguments are refused. All refusals
// come before the first write, so the block is then unchanged.
grey_reduction::Route grey_reduction::BuildWithKernelSet(const BYTE* sourceHeader40, const BYTE* sourceBits, LONG W, LONG H,
                                        DWORD sourceStride, double f, const GreyReductionLayout& layout,
                                        BYTE* block, WhitePixels white, KernelSet set) {
  const Route none = {Path::kNothingToFill, KernelSet::kPortable, nullptr};
  GreyReductionLayout expected;
  // The block was sized from the layout, so one planned for another size or factor could send
  // writes past its end.
  if (block == nullptr || sourceHeader40 == nullptr || !PlanGreyReduction(W, H, f, &expected) ||
      !SameLayout(expected, layout))
    return none;
  if (set > BestKernelSet()) set = BestKernelSet();
  // The second argument says whether f is a whole number: 3.0 has side 3 and passes true, 2.5 also
  // rounds to side 3 but passes false.
  const Route route = ChooseRoute(layout.side, f == double(layout.side), set);
  const std::size_t sourceBytes = (std::size_t(W) + 7) / 8;
  if (route.loop != nullptr && (sourceBits == nullptr || sourceStride < sourceBytes)) return none;

  WriteHeader(sourceHeader40, layout, block);
  if (route.loop == nullptr) return route;

  Job job;
  job.bits = sourceBits;
  job.sourceStride = sourceStride;
  job.sourceBytes = sourceBytes;
  job.sourceWidth = W;
  job.sourceHeight = H;
  job.factor = f;
  job.width = layout.width;
  job.height = layout.height;
  job.firstRow = 0;
  job.endRow = layout.height;
  job.stride = layout.stride;
  job.pixels = block + kGreyReductionPixelOffset;
  job.flip = white == WhitePixels::kClearBits ? 0xFF : 0x00;
  job.side = layout.side;
  // For side 3 this is 255 / 3 / 3 = 28, so nine white pixels give 252. The division needs a side
  // of at least 1, so a layout without pixels must have returned above with no loop.
  job.increment = layout.side <= 4 ? unsigned(255 / layout.side / layout.side) : 0;
  job.streamed = StreamedOutput(layout.pixelBytes);
  // Must be the same test as in GreyReductionNeedsZeroedBlock: a caller told that zeroing is
  // unnecessary relies on the fill to do it.
  job.zeroAhead = ZeroesAhead(layout.pixelBytes);
  RunInBands(route.loop, job);
  return route;
}

void BuildGreyReduction(const BYTE* sourceHeader40, const BYTE* sourceBits, LONG W, LONG H,
                        DWORD sourceStride, double f, const GreyReductionLayout& layout, BYTE* block,
                        WhitePixels white) {
  // Determined once, on the first call; initialising a local static is thread-safe.
  static const grey_reduction::KernelSet widest = grey_reduction::BestKernelSet();
  grey_reduction::BuildWithKernelSet(sourceHeader40, sourceBits, W, H, sourceStride, f, layout, block, white,
                                     widest);
}
