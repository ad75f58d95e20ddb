// Tells the memory layer, right after a picture is opened, the size of the
// largest block a zoom request on it can ask for (the reduction at "100%"), so
// that the block's pages are at hand, resident, before the first request.
#pragma once

#include "toolkit/PackedDib.h"

// Does nothing for NULL, a block that cannot be locked, or a picture whose
// reduction cannot be sized.
void HintLargestReduction(HPACKEDDIB hDib);
