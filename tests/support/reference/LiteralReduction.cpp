/*
 * Works the reduction out independently of the code it is compared with: the sizes first, then the
 * header and grey table, then the pixels in one of two loops chosen by d. The result goes into the
 * caller's block, which stays untouched when the arguments are out of range or its size is not the
 * computed one. Up to d = 4 the sums build up in the block itself, so its pixel bytes must be zero
 * on entry.
 */
#include "tests/support/reference/LiteralReduction.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// r(x): x + 0.5 truncated toward zero.
std::int64_t Round(double x) { return static_cast<std::int64_t>(x + 0.5); }

}  // namespace

void BuildGreyReductionLiteral(const BYTE* sourceHeader40, const BYTE* sourceBits, LONG W, LONG H,
                               DWORD sourceStride, double f, const GreyReductionLayout& layout, BYTE* block,
                               WhitePixels white) {
  // Written as a negation so that a NaN factor is turned away too.
  if (!(f >= 1.0) || W < 0 || H < 0) return;
  const std::int64_t width = Round(W / f);
  const std::int64_t height = Round(H / f);
  // Rows are padded to four bytes: width 5 gives 71 / 32 * 4 = 8.
  const std::uint64_t stride = (std::uint64_t(width) * 8 + 31) / 32 * 4;
  const std::uint64_t pixelBytes = stride * std::uint64_t(height);
  if (layout.blockBytes != 40 + 1024 + pixelBytes) return;

  BITMAPINFOHEADER header;
  std::memcpy(&header, sourceHeader40, 40);
  header.biWidth = LONG(width);
  header.biHeight = LONG(height);
  header.biBitCount = 8;
  header.biClrUsed = 0;
  header.biSizeImage = DWORD(pixelBytes);
  std::memcpy(block, &header, 40);
  for (int i = 0; i < 256; ++i) {
    RGBQUAD entry = {BYTE(i), BYTE(i), BYTE(i), 0};
    std::memcpy(block + 40 + 4 * i, &entry, 4);
  }
  if (width == 0 || height == 0) return;  // no pixels: d is not needed

  BYTE* pixels = block + 1064;
  const std::int64_t d = Round(f);
  const int counted = white == WhitePixels::kClearBits ? 0 : 1;
  if (d <= 4) {
    // Each set sample adds the increment straight into the reduced pixel.
    const BYTE increment = BYTE(255 / d / d);
    for (std::int64_t j = 0; j < height; ++j) {
      const std::int64_t y0 = Round(j * f);
      for (std::int64_t i = 0; i < d; ++i) {
        const std::int64_t y = std::min<std::int64_t>(y0 + i, H - 1);
        const BYTE* row = sourceBits + std::uint64_t(y) * sourceStride;
        for (std::int64_t k = 0; k < width; ++k) {
          const std::int64_t x0 = Round(k * f);
          for (std::int64_t m = 0; m < d; ++m) {
            // With W = 5 and f = 2 there are Round(2.5) = 3 columns; the last starts at 4, and its
            // second sample, 5, is taken from column 4 again.
            const std::int64_t x = std::min<std::int64_t>(x0 + m, W - 1);
            if (((row[x / 8] >> (7 - x % 8)) & 1) == counted) {
              BYTE& pixel = pixels[std::uint64_t(j) * stride + std::uint64_t(k)];
              // The sum stays within a byte: d = 3 adds 28 at most nine times, 252 in all, and d =
              // 4 adds 15 at most 16 times, 240.
              pixel = BYTE(pixel + increment);
            }
          }
        }
      }
    }
    return;
  }
  // From d = 5 on: n set samples of the d × d give (255 n + d² / 2) / d².
  const std::uint64_t samples = std::uint64_t(d) * std::uint64_t(d);
  for (std::int64_t j = 0; j < height; ++j) {
    const std::int64_t y0 = Round(j * f);
    for (std::int64_t k = 0; k < width; ++k) {
      const std::int64_t x0 = Round(k * f);
      std::uint64_t n = 0;
      for (std::int64_t i = 0; i < d; ++i) {
        const std::int64_t y = std::min<std::int64_t>(y0 + i, H - 1);
        const BYTE* row = sourceBits + std::uint64_t(y) * sourceStride;
        for (std::int64_t m = 0; m < d; ++m) {
          const std::int64_t x = std::min<std::int64_t>(x0 + m, W - 1);
          if (((row[x / 8] >> (7 - x % 8)) & 1) == counted) ++n;
        }
      }
      // For d = 5 and n = 13 this is (3315 + 12) / 25 = 133.
      pixels[std::uint64_t(j) * stride + std::uint64_t(k)] = BYTE((255 * n + samples / 2) / samples);
    }
  }
}
