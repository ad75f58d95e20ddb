// The one place that decides which loop fills a reduction.
#include "document/GreyReductionRoute.h"

#include "document/GreyReductionSets.h"

namespace grey_reduction {
namespace {

// The sets' tables.
LoopTable LoopsOf(KernelSet set) {
#if defined(__x86_64__)
  if (set == KernelSet::kAvx512) return Avx512Loops();
  if (set == KernelSet::kAvx2) return Avx2Loops();
  if (set == KernelSet::kSsse3) return Ssse3Loops();
#endif
  (void)set;
  return PortableLoops();
}

KernelSet Narrower(KernelSet set) {
  switch (set) {
    case KernelSet::kAvx512: return KernelSet::kAvx2;
    case KernelSet::kAvx2: return KernelSet::kSsse3;
    case KernelSet::kSsse3:
    case KernelSet::kPortable: break;
  }
  return KernelSet::kPortable;
}

// The loop of the first row of table for the path and the side, or null.
Loop LoopOf(LoopTable table, Path path, std::int64_t side) {
  for (const LoopRow& row : table)
    if (row.path == path && row.fewestSide <= side && side <= row.mostSide) return row.loop;
  return nullptr;
}

}  // namespace

const char* PathName(Path path) {
  switch (path) {
    case Path::kNothingToFill: return "nothing to fill";
    case Path::kSpreadBytes: return "bytes spread to 8 pixels";
    case Path::kPixelPairs: return "pixel pairs";
    case Path::kNibbles: return "nibbles";
    case Path::kSelectBytes: return "bytes selected by column";
    case Path::kCountPlanes: return "count planes";
    case Path::kColumnCounts: return "column counts";
    case Path::kWideBlocks: return "wide blocks";
  }
  return "?";
}

const char* KernelSetName(KernelSet set) {
  switch (set) {
    case KernelSet::kPortable: return "portable";
    case KernelSet::kSsse3: return "ssse3";
    case KernelSet::kAvx2: return "avx2";
    case KernelSet::kAvx512: return "avx512";
  }
  return "?";
}

KernelSet BestKernelSet() {
#if defined(__x86_64__)
  if (CpuHasAvx512()) return KernelSet::kAvx512;
  if (CpuHasAvx2()) return KernelSet::kAvx2;
  if (CpuHasSsse3()) return KernelSet::kSsse3;
#endif
  return KernelSet::kPortable;
}

Route ChooseRoute(std::int64_t side, bool wholeFactor, KernelSet available) {
  Path path;
  if (side < 1)
    path = Path::kNothingToFill;
  else if (wholeFactor && side == 1)
    path = Path::kSpreadBytes;
  else if (wholeFactor && side == 2)
    path = Path::kPixelPairs;
  else if (wholeFactor && side == 4)
    path = Path::kNibbles;
  else if (available != KernelSet::kPortable && side <= 2)
    path = Path::kSelectBytes;
  else if (available != KernelSet::kPortable && side <= 4)
    path = Path::kCountPlanes;  // from d = 5 on a span's bytes no longer fit 16
  else if (side <= 255)
    path = Path::kColumnCounts;  // a column's count fits a byte
  else
    path = Path::kWideBlocks;
  if (path == Path::kNothingToFill) return {path, available, nullptr};

  // A set without a loop of its own for the path and the side leaves it to
  // the narrower one; each set's table says which it leaves, and why. The
  // portable set has a loop for every path it is given.
  for (KernelSet set = available;; set = Narrower(set)) {
    if (Loop loop = LoopOf(LoopsOf(set), path, side)) return {path, set, loop};
    // Not reached; the loop of wide blocks is right for every side.
    if (set == KernelSet::kPortable) return {Path::kWideBlocks, set, LoopOf(PortableLoops(), Path::kWideBlocks, side)};
  }
}

}  // namespace grey_reduction
