// The grey-level reduction as the plain bit-by-bit loop: for each reduced row,
// each of its d source rows, each reduced column and each of its d source
// columns, a set bit adds the increment to the reduced pixel. Slow and obvious:
// the fast kernels are compared with it byte for byte.
#pragma once

#include "document/GreyReduction.h"

// Same arguments and result as BuildGreyReduction; works out W', H', S', d and
// the block origins itself and uses layout only to check that the block is as
// large as the one it lays out. Samples past the last source row or column take
// the last row or column.
void BuildGreyReductionLiteral(const BYTE* sourceHeader40, const BYTE* sourceBits, LONG W, LONG H,
                               DWORD sourceStride, double f, const GreyReductionLayout& layout, BYTE* block);
