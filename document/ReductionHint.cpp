#include "document/ReductionHint.h"

#include "document/GreyReduction.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"

void HintLargestReduction(HPACKEDDIB hDib) {
  LONG width, height;
  {
    ScopedGlobalLock lock(hDib);
    if (!lock) return;
    width = LONG(PackedDibWidth(lock.As<char>()));
    height = LONG(PackedDibHeight(lock.As<char>()));
  }
  // Zoom requests never enlarge: factor 1 gives the largest block.
  GreyReductionLayout layout;
  if (PlanGreyReduction(width, height, 1.0, &layout)) global_memory::PrepareBlock(layout.blockBytes);
}
