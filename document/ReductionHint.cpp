/*
 * Plans a reduction from the picture's width and height alone and passes on just its byte count;
 * no pixels are reduced here.
 */
#include "document/ReductionHint.h"

#include "document/GreyReduction.h"
#include "framework/win32/GlobalMemory.h"

void HintLargestReduction(HPACKEDDIB hDib) {
  LPSTR lpDib = hDib ? static_cast<LPSTR>(GlobalLock(hDib)) : nullptr;
  if (!lpDib) return;
  const LONG width = LONG(PackedDibWidth(lpDib));
  const LONG height = LONG(PackedDibHeight(lpDib));
  // Both sizes are copies by now, so the planning needs no lock.
  GlobalUnlock(hDib);
  // Zoom requests never enlarge: factor 1 gives the largest block.
  GreyReductionLayout layout;
  if (PlanGreyReduction(width, height, 1.0, &layout)) global_memory::PrepareBlock(layout.blockBytes);
}
