// Turning a packed bitmap by an angle about its lower-left corner.
//
// The arithmetic is fixed step by step so that every build lands each pixel in the
// same place: the sine and cosine are rounded once to float, the two row terms
// once per row to float, everything else is double (built with -ffp-contract=off,
// so no product is fused into a sum), and every conversion to an integer truncates
// toward zero.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "framework/win32/GlobalMemory.h"
#include "toolkit/DibHeaderKinds.h"
#include "toolkit/PackedDib.h"

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();
constexpr COLORREF kWhite = 0x00FFFFFF;

// A row's bytes: its bits rounded up to a multiple of 32. Callers keep width and
// bit count small enough (below 2^31 and 2^16) for the product to fit.
std::uint64_t Stride(std::int64_t width, unsigned bitCount) {
  return ((std::uint64_t(width) * bitCount + 31) & ~std::uint64_t(31)) / 8;
}

std::int64_t Truncate(double value) { return static_cast<std::int64_t>(value); }

// The first of the reachable colour-table entries that holds the fill colour's red,
// green and blue; 0 when none does. Entries beyond 2^bits can be named by no pixel,
// so they are not searched.
unsigned FillIndex(const BYTE* table, std::uint64_t entries, unsigned bitCount, COLORREF fill) {
  entries = std::min<std::uint64_t>(entries, std::uint64_t(1) << bitCount);
  for (std::uint64_t i = 0; i < entries; ++i) {
    const BYTE* entry = table + 4 * i;  // blue, green, red, reserved
    if (entry[0] == GetBValue(fill) && entry[1] == GetGValue(fill) && entry[2] == GetRValue(fill)) {
      return unsigned(i);
    }
  }
  return 0;
}

// The one pixel copy of each depth: Visit(to, k, from, x) copies source pixel x
// of a row into destination pixel k of a row. MapPixels calls it for covered
// pixels only; uncovered ones keep the area fill or get the pixel fill there.
struct Copy1 {
  static void Visit(BYTE* to, std::int64_t k, const BYTE* from, std::int64_t x) {
    const BYTE mask = BYTE(0x80u >> (k & 7));
    to[k >> 3] = BYTE(to[k >> 3] & ~mask);
    if (from[x >> 3] & (0x80u >> (x & 7))) to[k >> 3] = BYTE(to[k >> 3] | mask);
  }
};
struct Copy4 {
  static void Visit(BYTE* to, std::int64_t k, const BYTE* from, std::int64_t x) {
    const unsigned value = (x & 1) ? (from[x >> 1] & 0x0Fu) : (from[x >> 1] >> 4);
    BYTE& out = to[k >> 1];
    out = (k & 1) ? BYTE((out & 0xF0u) | value) : BYTE((out & 0x0Fu) | (value << 4));
  }
};
template <int kBytes>
struct CopyBytes {
  static void Visit(BYTE* to, std::int64_t k, const BYTE* from, std::int64_t x) {
    std::memcpy(to + kBytes * k, from + kBytes * x, kBytes);
  }
};

struct Mapping {
  float cosA;
  float sinA;
  std::int64_t minX;
  std::int64_t minY;
  std::int64_t newWidth;
  std::int64_t newHeight;
  std::int64_t width;   // source
  std::int64_t height;  // source
  std::uint64_t srcStride;
  std::uint64_t dstStride;
};

// Inverse mapping, destination rows in stored order. `fill` is written to
// uncovered pixels when given (16, 24 and 32 bits); at 1, 4 and 8 bits the fill
// is already in place and uncovered pixels are left alone.
template <typename CopyPixel, int kFillBytes = 0>
void MapPixels(const Mapping& m, const BYTE* srcBits, BYTE* dstBits, const BYTE* fill = nullptr) {
  const double cosA = m.cosA;
  const double sinA = m.sinA;
  for (std::int64_t j = 0; j < m.newHeight; ++j) {
    const double y = double(m.minY + j);
    const double sy = float(sinA * y);
    const double cy = float(cosA * y);
    BYTE* row = dstBits + std::uint64_t(j) * m.dstStride;
    for (std::int64_t k = 0; k < m.newWidth; ++k) {
      const double x = double(m.minX + k);
      const std::int64_t srcX = Truncate(cosA * x + sy);
      const std::int64_t srcY = Truncate(cy - sinA * x);
      if (srcX >= 0 && srcX < m.width && srcY >= 0 && srcY < m.height) {
        CopyPixel::Visit(row, k, srcBits + std::uint64_t(srcY) * m.srcStride, srcX);
      } else if constexpr (kFillBytes > 0) {
        std::memcpy(row + kFillBytes * k, fill, kFillBytes);
      }
    }
  }
}

}  // namespace

HGLOBAL RotatePackedDib(LPSTR lpDib, float fAngle, COLORREF clrFill) {
  if (lpDib == NULL || !std::isfinite(fAngle)) return NULL;
  const auto* header = reinterpret_cast<const BYTE*>(lpDib);
  // The source is given as an address, so its header cannot be trusted to
  // describe what lies there: the block that holds the address bounds every
  // read below. An address in no block is no packed bitmap of this program.
  GlobalBlockExtent block;
  if (!FindGlobalBlockHolding(header, &block)) return NULL;
  const std::uint64_t available = std::uint64_t(block.end - header);
  if (available < sizeof(BITMAPINFOHEADER)) return NULL;
  // Every header is read with the 40-byte layout, whatever its size field
  // says, except the 12-byte core header, which that layout cannot describe.
  const DibHeaderKind* kind = FindDibHeaderKind(ReadField<DWORD>(header));
  if (kind != nullptr && !kind->opensWithInfoHeader) return NULL;
  const std::int64_t width = ReadField<LONG>(header + offsetof(BITMAPINFOHEADER, biWidth));
  const std::int64_t height = ReadField<LONG>(header + offsetof(BITMAPINFOHEADER, biHeight));
  const unsigned bitCount = ReadField<WORD>(header + offsetof(BITMAPINFOHEADER, biBitCount));
  const DWORD compression = ReadField<DWORD>(header + offsetof(BITMAPINFOHEADER, biCompression));
  const DWORD colorsUsed = ReadField<DWORD>(header + offsetof(BITMAPINFOHEADER, biClrUsed));
  if (height < 0 || (compression != BI_RGB && compression != BI_BITFIELDS)) return NULL;

  // Entries of 4 bytes behind the header: the colour table, and for bit fields
  // above 8 bits the three masks (red first) ahead of it.
  std::uint64_t entries;
  if (bitCount <= 8) {
    entries = colorsUsed != 0 ? colorsUsed : std::uint64_t(1) << bitCount;
  } else {
    entries = std::uint64_t(colorsUsed) + (compression == BI_BITFIELDS ? 3 : 0);
  }
  const std::uint64_t headerBytes = sizeof(BITMAPINFOHEADER) + 4 * entries;
  // The table (and masks) and every source row lie inside the block. No pixel
  // is read when the width or the height is 0 or less.
  if (headerBytes > available) return NULL;
  const std::uint64_t srcStride = width > 0 ? Stride(width, bitCount) : 0;
  if (height > 0 && srcStride > (available - headerBytes) / std::uint64_t(height)) return NULL;

  const float cosA = float(std::cos(double(fAngle)));
  const float sinA = float(std::sin(double(fAngle)));
  const double w = double(width);
  const double h = double(height);
  // The other three corners of the turned picture; the origin corner stays put.
  // |values| stay below 2^33, so they convert to 64-bit integers exactly.
  const std::int64_t x1 = Truncate(w * cosA);
  const std::int64_t y1 = Truncate(w * sinA);
  const std::int64_t x2 = Truncate((-h) * sinA);
  const std::int64_t y2 = Truncate(h * cosA);
  const std::int64_t x3 = Truncate(w * cosA - h * sinA);
  const std::int64_t y3 = Truncate(w * sinA + h * cosA);
  const std::int64_t minX = std::min({std::int64_t(0), x1, x2, x3});
  const std::int64_t maxX = std::max({std::int64_t(0), x1, x2, x3});
  const std::int64_t minY = std::min({std::int64_t(0), y1, y2, y3});
  const std::int64_t maxY = std::max({std::int64_t(0), y1, y2, y3});
  const std::int64_t newWidth = maxX - minX;
  const std::int64_t newHeight = maxY - minY;
  // The new header holds W', H' and S in 32-bit fields, and the block's size is
  // computed in 32 bits: refuse what they cannot hold.
  if (newWidth > kInt32Max || newHeight > kInt32Max) return NULL;
  const std::uint64_t dstStride = Stride(newWidth, bitCount);
  if (newHeight != 0 && dstStride > kUint32Max / std::uint64_t(newHeight)) return NULL;
  const std::uint64_t imageSize = dstStride * std::uint64_t(newHeight);
  if (headerBytes > kUint32Max || imageSize > kUint32Max - headerBytes) return NULL;

  HGLOBAL hNew = GlobalAlloc(GMEM_FIXED, std::size_t(headerBytes + imageSize));
  if (hNew == NULL) return NULL;
  auto* out = static_cast<BYTE*>(hNew);  // a fixed block's handle is its address
  std::memcpy(out, header, std::size_t(headerBytes));
  WriteField<LONG>(out + offsetof(BITMAPINFOHEADER, biWidth), LONG(newWidth));
  WriteField<LONG>(out + offsetof(BITMAPINFOHEADER, biHeight), LONG(newHeight));
  WriteField<DWORD>(out + offsetof(BITMAPINFOHEADER, biSizeImage), DWORD(imageSize));
  BYTE* dstBits = out + headerBytes;
  const BYTE* srcBits = header + headerBytes;
  const BYTE* table = header + sizeof(BITMAPINFOHEADER);

  // Paletted depths lay the fill over the whole area, row padding included.
  BYTE areaFill = 0;
  if (bitCount == 1) {
    areaFill = clrFill == kWhite ? 0xFF : 0x00;
  } else if (bitCount == 4) {
    areaFill = BYTE(FillIndex(table, entries, 4, clrFill) * 0x11);
  } else if (bitCount == 8) {
    areaFill = BYTE(FillIndex(table, entries, 8, clrFill));
  }
  std::memset(dstBits, areaFill, std::size_t(imageSize));

  const Mapping m{cosA, sinA, minX, minY, newWidth, newHeight, width, height, srcStride, dstStride};
  const BYTE r = GetRValue(clrFill);
  const BYTE g = GetGValue(clrFill);
  const BYTE b = GetBValue(clrFill);
  switch (bitCount) {
    case 1:
      MapPixels<Copy1>(m, srcBits, dstBits);
      break;
    case 4:
      MapPixels<Copy4>(m, srcBits, dstBits);
      break;
    case 8:
      MapPixels<CopyBytes<1>>(m, srcBits, dstBits);
      break;
    case 16: {
      // 5-5-5 unless bit fields name a red mask other than 5-5-5's; then 5-6-5.
      const bool rgb555 = compression == BI_RGB ||
                          ReadField<DWORD>(header + sizeof(BITMAPINFOHEADER)) == 0x7C00;
      const unsigned word = rgb555 ? ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)
                                   : ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      const BYTE fill[2] = {BYTE(word & 0xFF), BYTE(word >> 8)};
      MapPixels<CopyBytes<2>, 2>(m, srcBits, dstBits, fill);
      break;
    }
    case 24: {
      const BYTE fill[3] = {b, g, r};
      MapPixels<CopyBytes<3>, 3>(m, srcBits, dstBits, fill);
      break;
    }
    case 32: {
      const BYTE fill[4] = {b, g, r, 0};
      MapPixels<CopyBytes<4>, 4>(m, srcBits, dstBits, fill);
      break;
    }
    default:
      // Depths without a pixel layout: the picture of the turned size stays 0.
      break;
  }
  return hNew;
}
