#include "document/ReductionHint.h"

#include "document/GreyReduction.h"
#include "framework/win32/GlobalMemory.h"

void HintLargestReduction(HPACKEDDIB hDib) {
  LPSTR lpDib = hDib ? static_cast<LPSTR>(GlobalLock(hDib)) : nullptr;
  std::size_t largest = 0;
  if (lpDib) {
    const LONG width = LONG(PackedDibWidth(lpDib));
    const LONG height = LONG(PackedDibHeight(lpDib));
    GlobalUnlock(hDib);
    // Zoom requests never enlarge: factor 1 gives the largest block.
    GreyReductionLayout layout;
    if (PlanGreyReduction(width, height, 1.0, &layout)) largest = layout.blockBytes;
  }
  global_memory::ExpectLargestBlock(largest);
}
