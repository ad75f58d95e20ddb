// Header queries over a locked packed bitmap, and the byte-for-byte duplicate
// of a global memory block.
#include "toolkit/PackedDib.h"

#include <cstring>

#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "toolkit/DibHeaderKinds.h"

namespace {

// Fields are read byte-wise: a block's header need not be aligned for them.
bool IsInfoHeader(const char* lpDib) { return QueriedLayout(ReadField<DWORD>(lpDib)) == DibHeaderLayout::Info; }

WORD BitCount(const char* lpDib) {
  return IsInfoHeader(lpDib) ? ReadField<WORD>(lpDib + offsetof(BITMAPINFOHEADER, biBitCount))
                             : ReadField<WORD>(lpDib + offsetof(BITMAPCOREHEADER, bcBitCount));
}

}  // namespace

// A null address (a lock that gave none) yields the zero answers rather than
// a fault; a real block always has an address.

LPSTR PackedDibBits(LPSTR lpDib) {
  if (!lpDib) return nullptr;
  return lpDib + ReadField<DWORD>(lpDib) + PackedDibColorTableSize(lpDib);
}

DWORD PackedDibWidth(LPSTR lpDib) {
  if (!lpDib) return 0;
  if (IsInfoHeader(lpDib)) return DWORD(ReadField<LONG>(lpDib + offsetof(BITMAPINFOHEADER, biWidth)));
  return ReadField<WORD>(lpDib + offsetof(BITMAPCOREHEADER, bcWidth));
}

DWORD PackedDibHeight(LPSTR lpDib) {
  if (!lpDib) return 0;
  if (IsInfoHeader(lpDib)) return DWORD(ReadField<LONG>(lpDib + offsetof(BITMAPINFOHEADER, biHeight)));
  return ReadField<WORD>(lpDib + offsetof(BITMAPCOREHEADER, bcHeight));
}

WORD PackedDibColorTableSize(LPSTR lpDib) {
  if (!lpDib) return 0;
  const unsigned entrySize = IsInfoHeader(lpDib) ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE);
  // 16 bits wide: a count above 16383 wraps the size, as the format's users expect.
  return WORD(unsigned(PackedDibColorCount(lpDib)) * entrySize);
}

WORD PackedDibColorCount(LPSTR lpDib) {
  if (!lpDib) return 0;
  if (IsInfoHeader(lpDib)) {
    // A nonzero biClrUsed decides alone, through its low 16 bits, so 65536
    // gives 0; the bit count is then not consulted.
    const DWORD clrUsed = ReadField<DWORD>(lpDib + offsetof(BITMAPINFOHEADER, biClrUsed));
    if (clrUsed != 0) return WORD(clrUsed);
  }
  switch (BitCount(lpDib)) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

HGLOBAL DuplicateGlobalBlock(HGLOBAL hMem) {
  if (!hMem) return NULL;
  const std::size_t size = GlobalSize(hMem);
  HGLOBAL hCopy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!hCopy) return NULL;
  {
    ScopedGlobalLock target(hCopy);
    if (target) {
      ScopedGlobalLock source(hMem);
      if (source) {
        std::memcpy(target.Address(), source.Address(), size);
        return hCopy;
      }
      // A freed or unknown handle.
    }
  }
  // The copy's lock has ended: it may go.
  GlobalFree(hCopy);
  return NULL;
}
