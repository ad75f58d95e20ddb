// In-place rewrites of a packed bitmap's pixel rows, used when a picture is
// brought into the form the document keeps.
#pragma once

#include <cstddef>

#include "framework/win32/WinTypes.h"

// Reverses the order of rowCount rows of stride bytes each: top-down rows
// become bottom-up ones.
void ReverseRowOrder(BYTE* rows, std::size_t stride, std::size_t rowCount);

// The 1-bit row stride for a width: ((width + 31) / 32) × 4, in 64 bits so that
// no width of a 32-bit header can wrap it.
std::size_t MonochromeStride(std::size_t width);

// Packs rowCount rows of a 4- or 8-bit picture (sourceStride bytes apart) into
// 1-bit rows MonochromeStride(width) bytes apart, from the same address:
// index 1 becomes a set bit, index 0 a clear one, the pad bits are 0. The 1-bit
// rows are never longer than the source rows and each output byte is written
// after the source bytes it replaces were read, so the rows can share storage.
// False as soon as a pixel holds an index other than 0 and 1 (the rows are then
// partly rewritten); pixels in the pad of a source row are not looked at.
bool PackTwoColourRows(BYTE* rows, std::size_t width, std::size_t rowCount, unsigned bitCount,
                       std::size_t sourceStride);
