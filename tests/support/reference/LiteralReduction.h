// The grey-level reduction as the plain bit-by-bit loop. For block sides d up
// to 4: for each reduced row, each of its d source rows, each reduced column and
// each of its d source columns, a set bit adds the increment (255 / d) / d to
// the reduced pixel. From d = 5 on: for each reduced pixel the set bits n among
// its d × d samples are counted, and the pixel is (255 n + d² / 2) / d² in
// integers, the average rounded half up. Slow and obvious: the fast kernels
// are compared with it byte for byte.
#pragma once

#include "document/GreyReduction.h"

// Same arguments and result as BuildGreyReduction; works out W', H', S', d and
// the block origins itself and uses layout only to check that the block is as
// large as the one it lays out. Samples past the last source row or column take
// the last row or column.
// white says which pixels count: a counted pixel's bit is 1, or 0 for kClearBits.
void BuildGreyReductionLiteral(const BYTE* sourceHeader40, const BYTE* sourceBits, LONG W, LONG H,
                               DWORD sourceStride, double f, const GreyReductionLayout& layout, BYTE* block,
                               WhitePixels white = WhitePixels::kSetBits);
