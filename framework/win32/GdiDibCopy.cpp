// SetDIBitsToDevice and StretchDIBits onto a surface device context.
//
// Every copy first works out, in 64-bit arithmetic, which source rows and columns
// the call names, which of them exist in the bitmap, and which of those land inside
// the writable part of the surface; only then does it loop, and only over what is
// visible. So a repaint costs in proportion to the area repainted, whatever the
// size of the picture, and nothing outside the named source area or the writable
// area is touched.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "framework/win32/Gdi.h"
#include "framework/win32/GdiDevice.h"
#include "framework/win32/StreamingStores.h"

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// The bitmap as a copy reads it.
struct DibSource {
  std::int64_t width = 0;
  std::int64_t height = 0;
  unsigned bitCount = 0;
  std::uint64_t stride = 0;
  // Paletted depths: the entries the table holds, at most 2^bitCount (an index can
  // reach no further), each as a surface pixel.
  unsigned colorCount = 0;
  std::uint32_t colors[256] = {};
  // 8 bits whose table is the grey ramp (entry i is grey level i), the form of the
  // document's reduction.
  bool greyRamp = false;

  bool Paletted() const { return bitCount <= 8; }
  // Some index the pixels can hold has no entry: the copied area must be checked.
  bool ShortTable() const { return Paletted() && colorCount < (1u << bitCount); }
};

std::uint32_t SurfacePixel(BYTE red, BYTE green, BYTE blue) {
  return kOpaque | (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue;
}

// Reads the header and colour table; false when this GDI does not draw the bitmap.
bool DescribeDib(const BITMAPINFO* info, UINT usage, DibSource& dib) {
  if (info == nullptr || usage != DIB_RGB_COLORS) return false;
  const auto* header = reinterpret_cast<const BYTE*>(info);
  const DWORD size = ReadField<DWORD>(header);
  std::uint64_t colorsUsed = 0;
  unsigned entrySize = 0;
  if (size == sizeof(BITMAPINFOHEADER)) {
    const LONG width = ReadField<LONG>(header + offsetof(BITMAPINFOHEADER, biWidth));
    const LONG height = ReadField<LONG>(header + offsetof(BITMAPINFOHEADER, biHeight));
    const DWORD compression = ReadField<DWORD>(header + offsetof(BITMAPINFOHEADER, biCompression));
    // Top-down bitmaps (negative height) are not drawn.
    if (width < 0 || height < 0 || compression != BI_RGB) return false;
    dib.width = width;
    dib.height = height;
    dib.bitCount = ReadField<WORD>(header + offsetof(BITMAPINFOHEADER, biBitCount));
    colorsUsed = ReadField<DWORD>(header + offsetof(BITMAPINFOHEADER, biClrUsed));
    entrySize = sizeof(RGBQUAD);
  } else if (size == sizeof(BITMAPCOREHEADER)) {
    dib.width = ReadField<WORD>(header + offsetof(BITMAPCOREHEADER, bcWidth));
    dib.height = ReadField<WORD>(header + offsetof(BITMAPCOREHEADER, bcHeight));
    dib.bitCount = ReadField<WORD>(header + offsetof(BITMAPCOREHEADER, bcBitCount));
    entrySize = sizeof(RGBTRIPLE);
  } else {
    return false;
  }
  switch (dib.bitCount) {
    case 1:
    case 4:
    case 8: {
      const unsigned reachable = 1u << dib.bitCount;
      dib.colorCount = colorsUsed != 0 ? unsigned(std::min<std::uint64_t>(colorsUsed, reachable))
                                       : reachable;
      // Both entry kinds start blue, green, red.
      const BYTE* entry = header + size;
      for (unsigned i = 0; i < dib.colorCount; ++i, entry += entrySize) {
        dib.colors[i] = SurfacePixel(entry[2], entry[1], entry[0]);
      }
      dib.greyRamp = dib.bitCount == 8 && dib.colorCount == 256;
      for (unsigned i = 0; i < dib.colorCount && dib.greyRamp; ++i) {
        dib.greyRamp = dib.colors[i] == SurfacePixel(BYTE(i), BYTE(i), BYTE(i));
      }
      break;
    }
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  dib.stride = ((std::uint64_t(dib.width) * dib.bitCount + 31) / 32) * 4;
  return true;
}

// Per-call tables for turning whole source bytes into runs of pixels.
struct ExpandTables {
  std::uint32_t byteToEight[256][8];  // 1 bit per pixel
  std::uint32_t byteToTwo[256][2];    // 4 bits per pixel
};

void BuildExpandTables(const DibSource& dib, ExpandTables& tables) {
  if (dib.bitCount == 1) {
    // With a one-entry table index 1 never reaches the surface (the area is
    // checked first); entry 1 stays 0 meanwhile.
    const std::uint32_t colour0 = dib.colors[0];
    const std::uint32_t colour1 = dib.colors[1];
    for (unsigned byte = 0; byte < 256; ++byte) {
      for (unsigned i = 0; i < 8; ++i) {
        tables.byteToEight[byte][i] = (byte & (0x80u >> i)) ? colour1 : colour0;
      }
    }
  } else if (dib.bitCount == 4) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      tables.byteToTwo[byte][0] = dib.colors[byte >> 4];
      tables.byteToTwo[byte][1] = dib.colors[byte & 0x0F];
    }
  }
}

unsigned IndexAt(const DibSource& dib, const BYTE* row, std::int64_t x) {
  switch (dib.bitCount) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    default:
      return row[x];
  }
}

// 5-bit channel to 8 bits: 31 becomes 255.
std::uint32_t Widen5(unsigned value) { return (value << 3) | (value >> 2); }

std::uint32_t ColorAt(const DibSource& dib, const BYTE* row, std::int64_t x) {
  switch (dib.bitCount) {
    case 16: {
      const unsigned word = row[2 * x] | (unsigned(row[2 * x + 1]) << 8);
      return kOpaque | (Widen5((word >> 10) & 0x1F) << 16) | (Widen5((word >> 5) & 0x1F) << 8) |
             Widen5(word & 0x1F);
    }
    case 24:
      return SurfacePixel(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32:
      return SurfacePixel(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default:
      return dib.colors[IndexAt(dib, row, x)];
  }
}

// False when a pixel in columns [x, x + n) of the row has no colour-table entry.
bool IndicesInTable(const DibSource& dib, const BYTE* row, std::int64_t x, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) {
    if (IndexAt(dib, row, x + i) >= dib.colorCount) return false;
  }
  return true;
}

#ifdef __SSE2__
// Sixteen bytes of pixels; streamed past the caches when asked, where `to` is
// 16-byte aligned.
inline void StorePixels(std::uint32_t* to, __m128i pixels, bool stream) {
  if (stream) {
    streaming::Store16(to, pixels);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), pixels);
  }
}

bool Aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }
#endif

// Columns [x, x + n) of a source row onto n consecutive surface pixels. Reads only
// the bytes that hold those columns. With `stream` the whole bytes go to memory
// with streaming stores (large copies, whose lines another reader, such as the
// window system, takes next); the caller fences.
void ConvertRun(const DibSource& dib, const ExpandTables& tables, const BYTE* row, std::int64_t x,
                std::int64_t n, std::uint32_t* out, bool stream) {
  static_cast<void>(stream);  // without SSE2 every store is an ordinary one
  switch (dib.bitCount) {
    case 1: {
      const BYTE* source = row + (x >> 3);
      unsigned bit = unsigned(x & 7);
      if (bit != 0) {
        const BYTE byte = *source++;
        for (; bit < 8 && n > 0; ++bit, --n) *out++ = dib.colors[(byte >> (7 - bit)) & 1u];
      }
#ifdef __SSE2__
      if (stream && Aligned16(out)) {
        for (; n >= 8; n -= 8, out += 8) {
          const auto* eight = reinterpret_cast<const __m128i*>(tables.byteToEight[*source++]);
          StorePixels(out, _mm_loadu_si128(eight), true);
          StorePixels(out + 4, _mm_loadu_si128(eight + 1), true);
        }
      }
#endif
      for (; n >= 8; n -= 8, out += 8) std::memcpy(out, tables.byteToEight[*source++], 32);
      for (std::int64_t i = 0; i < n; ++i) *out++ = dib.colors[(*source >> (7 - i)) & 1u];
      break;
    }
    case 4: {
      const BYTE* source = row + (x >> 1);
      if ((x & 1) != 0 && n > 0) {
        *out++ = dib.colors[*source++ & 0x0F];
        --n;
      }
      for (; n >= 2; n -= 2, out += 2) std::memcpy(out, tables.byteToTwo[*source++], 8);
      if (n > 0) *out = dib.colors[*source >> 4];
      break;
    }
    case 8: {
      const BYTE* source = row + x;
      const std::uint32_t* colors = dib.colors;
      std::int64_t i = 0;
      if (dib.greyRamp) {
        // Entry i is grey level i: computed, sixteen pixels at a time where
        // the processor allows (each grey byte spread over blue, green and
        // red, the alpha byte set).
#ifdef __SSE2__
        const __m128i alpha = _mm_set1_epi32(int(kOpaque));
        if (stream) {
          for (; i < n && !Aligned16(out + i); ++i) {
            const std::uint32_t grey = source[i];
            out[i] = kOpaque | grey << 16 | grey << 8 | grey;
          }
          stream = Aligned16(out + i);
        }
        for (; i + 16 <= n; i += 16) {
          const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
          const __m128i low = _mm_unpacklo_epi8(grey, grey);
          const __m128i high = _mm_unpackhi_epi8(grey, grey);
          std::uint32_t* to = out + i;
          StorePixels(to, _mm_or_si128(_mm_unpacklo_epi16(low, low), alpha), stream);
          StorePixels(to + 4, _mm_or_si128(_mm_unpackhi_epi16(low, low), alpha), stream);
          StorePixels(to + 8, _mm_or_si128(_mm_unpacklo_epi16(high, high), alpha), stream);
          StorePixels(to + 12, _mm_or_si128(_mm_unpackhi_epi16(high, high), alpha), stream);
        }
#endif
        for (; i < n; ++i) {
          const std::uint32_t grey = source[i];
          out[i] = kOpaque | grey << 16 | grey << 8 | grey;
        }
        break;
      }
      // Eight indices per load: the loop is bound by the table look-ups, not by
      // the byte loads.
      for (; i + 8 <= n; i += 8) {
        std::uint64_t indices;
        std::memcpy(&indices, source + i, 8);
        out[i] = colors[indices & 0xFF];
        out[i + 1] = colors[(indices >> 8) & 0xFF];
        out[i + 2] = colors[(indices >> 16) & 0xFF];
        out[i + 3] = colors[(indices >> 24) & 0xFF];
        out[i + 4] = colors[(indices >> 32) & 0xFF];
        out[i + 5] = colors[(indices >> 40) & 0xFF];
        out[i + 6] = colors[(indices >> 48) & 0xFF];
        out[i + 7] = colors[indices >> 56];
      }
      for (; i < n; ++i) out[i] = colors[source[i]];
      break;
    }
    case 24: {
      const BYTE* source = row + 3 * x;
      for (std::int64_t i = 0; i < n; ++i, source += 3) {
        out[i] = SurfacePixel(source[2], source[1], source[0]);
      }
      break;
    }
    case 32: {
      const BYTE* source = row + 4 * x;
      for (std::int64_t i = 0; i < n; ++i, source += 4) {
        out[i] = SurfacePixel(source[2], source[1], source[0]);
      }
      break;
    }
    default:
      for (std::int64_t i = 0; i < n; ++i) out[i] = ColorAt(dib, row, x + i);
      break;
  }
}

// Copies that write this many bytes or more stream them past the caches: the
// window system reads them next, from another core, and a line it has read
// costs an ordinary store a trip to that core first.
constexpr std::int64_t kStreamedCopyBytes = std::int64_t(4) << 20;

bool StreamCopy(std::int64_t columns, std::int64_t rows) { return columns * rows * 4 >= kStreamedCopyBytes; }

void FenceStreamedStores(bool stream) {
  if (stream) streaming::Fence();
}

std::uint32_t* SurfaceAt(const HDC__& dc, std::int64_t deviceX, std::int64_t deviceY) {
  auto* row = reinterpret_cast<BYTE*>(dc.pixels) + (deviceY - dc.origin.y) * dc.strideBytes;
  return reinterpret_cast<std::uint32_t*>(row) + (deviceX - dc.origin.x);
}

const BYTE* SourceRow(const void* bits, const DibSource& dib, std::int64_t rowFromFirst) {
  return static_cast<const BYTE*>(bits) + std::uint64_t(rowFromFirst) * dib.stride;
}

int CopyOneToOne(HDC hdc, std::int64_t xDest, std::int64_t yDest, std::int64_t w, std::int64_t h,
                 std::int64_t xSrc, std::int64_t ySrc, std::int64_t startScan, std::int64_t cLines,
                 const void* bits, const BITMAPINFO* info, UINT colorUse) {
  HDC__* dc = gdi_internal::FindDeviceContext(hdc);
  DibSource dib;
  if (dc == nullptr || bits == nullptr || !DescribeDib(info, colorUse, dib)) return 0;

  // Rows are numbered from the bottom row of the picture; the band of rows that
  // `bits` holds, the source rectangle and the bitmap limit them.
  const std::int64_t rowFirst = std::max({ySrc, startScan, std::int64_t(0)});
  const std::int64_t rowEnd = std::min({ySrc + h, startScan + cLines, dib.height});
  if (rowFirst >= rowEnd) return 0;
  const int lines = int(rowEnd - rowFirst);
  const std::int64_t columnFirst = std::max(xSrc, std::int64_t(0));
  const std::int64_t columnEnd = std::min(xSrc + w, dib.width);

  // Column c lands on device x = c + xShift; row r on device y = yTopRow - r.
  const std::int64_t xShift = xDest - xSrc;
  const std::int64_t yTopRow = yDest + ySrc + h - 1;
  const std::int64_t visibleColumnFirst = std::max(columnFirst, dc->writeLeft - xShift);
  const std::int64_t visibleColumnEnd = std::min(columnEnd, dc->writeRight - xShift);
  const std::int64_t visibleRowFirst = std::max(rowFirst, yTopRow - dc->writeBottom + 1);
  const std::int64_t visibleRowEnd = std::min(rowEnd, yTopRow - dc->writeTop + 1);
  if (visibleColumnFirst >= visibleColumnEnd || visibleRowFirst >= visibleRowEnd) return lines;
  const std::int64_t count = visibleColumnEnd - visibleColumnFirst;

  if (dib.ShortTable()) {
    for (std::int64_t r = visibleRowFirst; r < visibleRowEnd; ++r) {
      if (!IndicesInTable(dib, SourceRow(bits, dib, r - startScan), visibleColumnFirst, count)) {
        return 0;
      }
    }
  }
  ExpandTables tables;
  BuildExpandTables(dib, tables);
  const bool stream = StreamCopy(count, visibleRowEnd - visibleRowFirst);
  for (std::int64_t r = visibleRowEnd - 1; r >= visibleRowFirst; --r) {
    ConvertRun(dib, tables, SourceRow(bits, dib, r - startScan), visibleColumnFirst, count,
               SurfaceAt(*dc, visibleColumnFirst + xShift, yTopRow - r), stream);
  }
  FenceStreamedStores(stream);
  gdi_internal::NoteWritten(*dc, {visibleColumnFirst + xShift, yTopRow - visibleRowEnd + 1,
                                  visibleColumnEnd + xShift, yTopRow - visibleRowFirst + 1});
  return lines;
}

int CopyStretched(HDC hdc, std::int64_t xDest, std::int64_t yDest, std::int64_t destWidth,
                  std::int64_t destHeight, std::int64_t xSrc, std::int64_t ySrc,
                  std::int64_t srcWidth, std::int64_t srcHeight, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  HDC__* dc = gdi_internal::FindDeviceContext(hdc);
  DibSource dib;
  if (dc == nullptr || bits == nullptr || rop != SRCCOPY || !DescribeDib(info, usage, dib)) return 0;
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
  const bool sameSize = destWidth == srcWidth && destHeight == srcHeight;
  if (!sameSize && dc->stretchMode != COLORONCOLOR) return 0;

  // Source rows here count from the top row of the picture.
  const std::int64_t lines = std::min(ySrc + srcHeight, dib.height) - std::max(ySrc, std::int64_t(0));
  if (lines <= 0) return 0;

  // Destination columns and rows of the rectangle that are writable...
  const std::int64_t dxFirst = std::max(std::int64_t(0), dc->writeLeft - xDest);
  const std::int64_t dxEnd = std::min(destWidth, dc->writeRight - xDest);
  const std::int64_t dyFirst = std::max(std::int64_t(0), dc->writeTop - yDest);
  const std::int64_t dyEnd = std::min(destHeight, dc->writeBottom - yDest);
  if (dxFirst >= dxEnd || dyFirst >= dyEnd) return int(lines);

  // ...and, of those, the ones whose source pixel exists (the map is monotonic,
  // so they are one run). Sizes are below 2^31, so the products fit.
  std::vector<std::int64_t> sourceColumn;
  sourceColumn.reserve(std::size_t(dxEnd - dxFirst));
  std::int64_t runFirst = -1;
  for (std::int64_t dx = dxFirst; dx < dxEnd; ++dx) {
    const std::int64_t sx = xSrc + dx * srcWidth / destWidth;
    if (sx < 0) continue;
    if (sx >= dib.width) break;
    if (runFirst < 0) runFirst = dx;
    sourceColumn.push_back(sx);
  }
  if (sourceColumn.empty()) return int(lines);
  const auto runLength = std::int64_t(sourceColumn.size());
  const bool contiguous = destWidth == srcWidth;

  auto sourceRowOf = [&](std::int64_t dy) -> const BYTE* {
    const std::int64_t sy = ySrc + dy * srcHeight / destHeight;
    if (sy < 0 || sy >= dib.height) return nullptr;
    return SourceRow(bits, dib, dib.height - 1 - sy);  // stored bottom-up
  };

  if (dib.ShortTable()) {
    for (std::int64_t dy = dyFirst; dy < dyEnd; ++dy) {
      const BYTE* row = sourceRowOf(dy);
      if (row == nullptr) continue;
      for (std::int64_t sx : sourceColumn) {
        if (IndexAt(dib, row, sx) >= dib.colorCount) return 0;
      }
    }
  }
  ExpandTables tables;
  BuildExpandTables(dib, tables);
  // The rows whose source row exists are one run too.
  std::int64_t writtenFirst = -1, writtenEnd = -1;
  const bool stream = contiguous && StreamCopy(runLength, dyEnd - dyFirst);
  for (std::int64_t dy = dyFirst; dy < dyEnd; ++dy) {
    const BYTE* row = sourceRowOf(dy);
    if (row == nullptr) continue;
    std::uint32_t* out = SurfaceAt(*dc, xDest + runFirst, yDest + dy);
    if (contiguous) {
      ConvertRun(dib, tables, row, sourceColumn.front(), runLength, out, stream);
    } else {
      for (std::int64_t i = 0; i < runLength; ++i) out[i] = ColorAt(dib, row, sourceColumn[i]);
    }
    if (writtenFirst < 0) writtenFirst = dy;
    writtenEnd = dy + 1;
  }
  FenceStreamedStores(stream);
  if (writtenFirst >= 0) {
    gdi_internal::NoteWritten(*dc, {xDest + runFirst, yDest + writtenFirst, xDest + runFirst + runLength,
                                    yDest + writtenEnd});
  }
  return int(lines);
}

}  // namespace

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                      UINT startScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                      UINT colorUse) {
  const int result = CopyOneToOne(hdc, xDest, yDest, w, h, xSrc, ySrc, startScan, cLines, lpvBits,
                                  lpbmi, colorUse);
  if (gdi_internal::Recording()) {
    gdi_testing::RecordedCall call;
    call.call = gdi_testing::Call::SetDIBitsToDevice;
    call.hdc = hdc;
    call.values = {xDest, yDest, w, h, xSrc, ySrc, startScan, cLines, colorUse};
    call.bits = lpvBits;
    call.info = lpbmi;
    call.result = result;
    gdi_internal::Record(call);
  }
  return result;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                  UINT usage, DWORD rop) {
  const int result = CopyStretched(hdc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
                                   srcHeight, lpBits, lpbmi, usage, rop);
  if (gdi_internal::Recording()) {
    gdi_testing::RecordedCall call;
    call.call = gdi_testing::Call::StretchDIBits;
    call.hdc = hdc;
    call.values = {xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, usage, rop};
    call.bits = lpBits;
    call.info = lpbmi;
    call.result = result;
    gdi_internal::Record(call);
  }
  return result;
}
