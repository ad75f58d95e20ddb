/*
 * Reads the picture's width and height under a short lock, plans its reduction at factor 1 and
 * reports that block's size.
 */
#include "document/ReductionHint.h"

#include "document/GreyReduction.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"

void HintLargestReduction(HPACKEDDIB hDib) {
  std::size_t largest = 0;
  LONG width = 0, height = 0;
  bool sized = false;
  {
    ScopedGlobalLock lock(hDib);
    if (lock) {
      width = LONG(PackedDibWidth(lock.As<char>()));
      height = LONG(PackedDibHeight(lock.As<char>()));
      sized = true;
    }
  }
  // Zoom requests never enlarge: factor 1 gives the largest block.
  GreyReductionLayout layout;
  if (sized && PlanGreyReduction(width, height, 1.0, &layout)) largest = layout.blockBytes;
  // Reached on failure too, with 0, so DeleteContents can pass NULL to withdraw the last picture's
  // size.
  global_memory::ExpectLargestBlock(largest);
}
