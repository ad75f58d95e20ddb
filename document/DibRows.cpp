#include "document/DibRows.h"

#include <algorithm>
#include <cstring>

void ReverseRowOrder(BYTE* rows, std::size_t stride, std::size_t rowCount) {
  if (!rows || stride == 0) return;
  for (std::size_t top = 0, bottom = rowCount; top + 1 < bottom; ++top, --bottom) {
    BYTE* a = rows + top * stride;
    BYTE* b = rows + (bottom - 1) * stride;
    std::swap_ranges(a, a + stride, b);
  }
}

std::size_t MonochromeStride(std::size_t width) { return (width + 31) / 32 * 4; }

bool PackTwoColourRows(BYTE* rows, std::size_t width, std::size_t rowCount, unsigned bitCount,
                       std::size_t sourceStride) {
  if (!rows || (bitCount != 4 && bitCount != 8)) return false;
  const std::size_t stride = MonochromeStride(width);
  const std::size_t usedBytes = (width + 7) / 8;
  for (std::size_t y = 0; y < rowCount; ++y) {
    const BYTE* source = rows + y * sourceStride;
    BYTE* target = rows + y * stride;
    for (std::size_t byte = 0; byte < usedBytes; ++byte) {
      const std::size_t first = byte * 8;
      const std::size_t last = std::min(first + 8, width);
      BYTE packed = 0;
      for (std::size_t x = first; x < last; ++x) {
        // Leftmost pixel in the most significant bits, for both depths.
        const unsigned index =
            bitCount == 8 ? source[x] : (x % 2 == 0 ? source[x / 2] >> 4 : source[x / 2] & 0x0F);
        if (index > 1) return false;
        packed = BYTE(packed | (index << (7 - (x - first))));
      }
      // All source bytes this output byte replaces have been read by now.
      target[byte] = packed;
    }
    // The pad last: it may lie over source bytes of this row read above.
    std::memset(target + usedBytes, 0, stride - usedBytes);
  }
  return true;
}
