// Tells the memory layer the size of the largest block a zoom request on the
// document's picture can ask for (the reduction at "100%"): right after a
// picture is opened, so that the block's pages are at hand, resident, before
// the first request, and when the document lets its picture go, so that the
// pages kept for a huge picture go back to the system.
#pragma once

#include "toolkit/PackedDib.h"

// No block is to be expected for NULL, a block that cannot be locked, or a
// picture whose reduction cannot be sized.
void HintLargestReduction(HPACKEDDIB hDib);
