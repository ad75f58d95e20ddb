// Drawing a packed bitmap onto a device and building a palette from its colour
// table.
#include <algorithm>
#include <cstdint>

#include "framework/core/Palette.h"
#include "framework/win32/Gdi.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "toolkit/DibHeaderKinds.h"
#include "toolkit/PackedDib.h"

namespace {

constexpr WORD kPaletteVersion = 0x300;

// Rectangle sides in 32-bit arithmetic that wraps rather than overflows.
LONG RectWidth(const RECT& rect) { return LONG(DWORD(rect.right) - DWORD(rect.left)); }
LONG RectHeight(const RECT& rect) { return LONG(DWORD(rect.bottom) - DWORD(rect.top)); }

bool IsInfoHeader(LPSTR lpDib) { return QueriedLayout(ReadField<DWORD>(lpDib)) == DibHeaderLayout::Info; }

// The header of either kind lies inside the block, so the queries may read it.
bool HeaderFits(HGLOBAL hDib, LPSTR lpDib) {
  const std::size_t size = GlobalSize(hDib);
  if (size < sizeof(DWORD)) return false;
  return size >= (IsInfoHeader(lpDib) ? sizeof(BITMAPINFOHEADER) : sizeof(BITMAPCOREHEADER));
}

// Everything a drawing call may read of the block lies inside it: the colour
// entries the device looks up (at most 2^bits of them, directly behind the
// header) and `rows` rows of pixels from PackedDibBits on.
bool DrawingFitsBlock(HGLOBAL hDib, LPSTR lpDib, std::uint64_t rows) {
  if (!HeaderFits(hDib, lpDib)) return false;
  const std::uint64_t size = GlobalSize(hDib);
  const bool info = IsInfoHeader(lpDib);
  const std::uint64_t headerSize = ReadField<DWORD>(lpDib);
  const WORD bitCount = info ? ReadField<WORD>(lpDib + offsetof(BITMAPINFOHEADER, biBitCount))
                             : ReadField<WORD>(lpDib + offsetof(BITMAPCOREHEADER, bcBitCount));
  if (bitCount <= 8) {
    const std::uint64_t reachable = std::uint64_t(1) << bitCount;
    const std::uint64_t used =
        info ? ReadField<DWORD>(lpDib + offsetof(BITMAPINFOHEADER, biClrUsed)) : 0;
    const std::uint64_t entries = used != 0 ? std::min(used, reachable) : reachable;
    if (headerSize + entries * (info ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE)) > size) return false;
  }
  // A negative width or height is refused by the device before it reads a pixel.
  const auto width = std::int32_t(PackedDibWidth(lpDib));
  const auto height = std::int32_t(PackedDibHeight(lpDib));
  if (width < 0 || height < 0) return true;
  const std::uint64_t stride = ((std::uint64_t(width) * bitCount + 31) / 32) * 4;
  const std::uint64_t bitsOffset = std::uint64_t(PackedDibBits(lpDib) - lpDib);
  rows = std::min<std::uint64_t>(rows, std::uint64_t(height));
  return bitsOffset <= size && (rows == 0 || stride <= (size - bitsOffset) / rows);
}

}  // namespace

int DrawPackedDib(HDC hDC, LPRECT lpDCRect, HPACKEDDIB hDib, LPRECT lpDIBRect, CPalette* pPal) {
  if (hDib == NULL || lpDCRect == NULL || lpDIBRect == NULL) return 0;
  HPALETTE hOldPal = NULL;
  int result;
  {
    ScopedGlobalLock lock(hDib);
    if (!lock) return 0;
    LPSTR lpDib = lock.As<char>();

    const LONG destWidth = RectWidth(*lpDCRect);
    const LONG destHeight = RectHeight(*lpDCRect);
    const LONG srcWidth = RectWidth(*lpDIBRect);
    const LONG srcHeight = RectHeight(*lpDIBRect);
    // Only the sizes choose the path; where the rectangles sit plays no part.
    const bool oneToOne = srcWidth == destWidth && srcHeight == destHeight;

    const DWORD height = HeaderFits(hDib, lpDib) ? PackedDibHeight(lpDib) : 0;
    // Either call may read any row of the picture, so every row must lie in the
    // block. The one-to-one call names all of them as its scan lines: only the
    // low 16 bits of the height would leave a picture of 65536 rows or more
    // painted in part (of 70000 rows only the bottom 4464) or not at all.
    const DWORD scanLines = height;
    if (!DrawingFitsBlock(hDib, lpDib, height)) return 0;
    LPSTR lpBits = PackedDibBits(lpDib);

    if (pPal != NULL) hOldPal = SelectPalette(hDC, pPal->m_hObject, TRUE);

    // Left set for the caller: a reduction drops rows and columns instead of
    // blending them.
    SetStretchBltMode(hDC, COLORONCOLOR);

    const auto* info = reinterpret_cast<const BITMAPINFO*>(lpDib);
    if (oneToOne) {
      // Rows are stored bottom-up, so the source rectangle's bottom edge is row
      // H - bottom counted from the bottom row, with H at its full 32 bits.
      const int ySrc = int(height - DWORD(lpDIBRect->bottom));
      result = SetDIBitsToDevice(hDC, lpDCRect->left, lpDCRect->top, DWORD(destWidth),
                                 DWORD(destHeight), lpDIBRect->left, ySrc, 0, scanLines, lpBits, info,
                                 DIB_RGB_COLORS);
    } else {
      // The stretching copy takes its source rectangle from the top of the picture.
      result = StretchDIBits(hDC, lpDCRect->left, lpDCRect->top, destWidth, destHeight,
                             lpDIBRect->left, lpDIBRect->top, srcWidth, srcHeight, lpBits, info,
                             DIB_RGB_COLORS, SRCCOPY);
    }
  }

  if (hOldPal != NULL) SelectPalette(hDC, hOldPal, TRUE);
  return result;
}

BOOL CreatePackedDibPalette(HPACKEDDIB hDib, CPalette* pPal) {
  if (hDib == NULL || pPal == NULL) return 0;
  ScopedGlobalLock lock(hDib);
  if (!lock) return 0;
  LPSTR lpDib = lock.As<char>();
  if (!HeaderFits(hDib, lpDib)) return 0;
  const WORD count = PackedDibColorCount(lpDib);
  // The table is read right behind each kind's fixed header size.
  const bool info = IsInfoHeader(lpDib);
  const std::size_t tableOffset = info ? sizeof(BITMAPINFOHEADER) : sizeof(BITMAPCOREHEADER);
  const std::size_t entrySize = info ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE);
  if (count == 0 || tableOffset + entrySize * count > GlobalSize(hDib)) return 0;

  // Room for the head and count + 1 entries; the last one stays 0.
  HGLOBAL hLogPal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8 + 4 * std::size_t(count));
  if (hLogPal == NULL) return 0;
  BOOL result = 0;
  {
    ScopedGlobalLock logPalLock(hLogPal);
    if (logPalLock) {
      auto lpLogPal = logPalLock.As<BYTE>();
      WriteField<WORD>(lpLogPal + offsetof(LOGPALETTE, palVersion), kPaletteVersion);
      WriteField<WORD>(lpLogPal + offsetof(LOGPALETTE, palNumEntries), count);
      for (std::size_t i = 0; i < count; ++i) {
        // Both entry kinds start blue, green, red.
        const auto* entry = reinterpret_cast<const BYTE*>(lpDib) + tableOffset + entrySize * i;
        BYTE* out = lpLogPal + offsetof(LOGPALETTE, palPalEntry) + sizeof(PALETTEENTRY) * i;
        out[offsetof(PALETTEENTRY, peRed)] = entry[2];
        out[offsetof(PALETTEENTRY, peGreen)] = entry[1];
        out[offsetof(PALETTEENTRY, peBlue)] = entry[0];
        out[offsetof(PALETTEENTRY, peFlags)] = 0;
      }
      // A palette that cannot be made reaches the hand-over as NULL, which refuses it.
      result = pPal->Attach(CreatePalette(reinterpret_cast<const LOGPALETTE*>(lpLogPal)));
    }
  }
  // The palette's lock has ended: it may go.
  GlobalFree(hLogPal);
  return result;
}
