// A small GDI over 32-bit pixel surfaces: device contexts that paint into memory
// the caller owns, the two device-independent-bitmap copies the toolkit uses,
// stretching modes and logical palettes. Plain C++, no window system.
//
// Coordinates. Device coordinates are the window's client coordinates (logical
// and device units are the same: one unit is one pixel, y grows downwards). A
// surface device context covers the device rectangle
//     (origin.x, origin.y) - (origin.x + width, origin.y + height):
// device point (x, y) is surface pixel (x - origin.x, y - origin.y), so device
// (0, 0), the top left of the client area, is surface pixel (-origin.x, -origin.y).
// A clip rectangle, in device coordinates, limits writes further. Nothing is ever
// written outside the surface or the clip rectangle.
//
// Pixel format. Each surface pixel is one std::uint32_t holding 0xFFRRGGBB (alpha
// byte 0xFF, then red, green, blue); rows are strideBytes apart, top row first.
// That is the layout of a QImage::Format_RGB32 image, which the Qt layer hands
// over without conversion:
//     QImage image(rect.size(), QImage::Format_RGB32);
//     HDC hdc = CreateSurfaceDC(reinterpret_cast<std::uint32_t*>(image.bits()),
//                               image.width(), image.height(), image.bytesPerLine(),
//                               POINT{rect.x(), rect.y()}, clip);
//     ... OnDraw(hdc) ...
//     FillUnwrittenSurface(hdc, background);   // the erase, where nothing was drawn
//     DeleteSurfaceDC(hdc);
//     painter.drawImage(rect.topLeft(), image);
//
// Palettes. The surface is a true-colour device: a selected palette never changes
// what a copy writes. DIB_RGB_COLORS colour tables are drawn as the RGB values they
// hold. A new device context has the default palette (black and white) selected.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/win32/WinTypes.h"

typedef void* HGDIOBJ;

// How a colour table is read: DIB_RGB_COLORS (RGB values) is the only use drawn.
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

// Raster operation: the source replaces the destination.
constexpr DWORD SRCCOPY = 0x00CC0020;

// Stretching modes. Only COLORONCOLOR (a reduction drops rows and columns, an
// enlargement repeats them) is drawn by StretchDIBits; the others are accepted
// and kept, and a copy that would need them is refused.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

// ---- device contexts over a surface ------------------------------------------
// A device context that paints into `pixels` (width x height pixels, rows
// strideBytes apart, strideBytes a multiple of 4 and at least 4 * width). The
// surface covers the device rectangle that starts at `origin`; `clip` (device
// coordinates) limits writes further. The caller keeps the pixels alive until
// DeleteSurfaceDC and owns them afterwards. NULL for a bad description (negative
// size, short stride, null pixels for a non-empty surface, a rectangle that does
// not fit 32-bit coordinates). The stretching mode starts as BLACKONWHITE.
HDC CreateSurfaceDC(std::uint32_t* pixels, int width, int height, int strideBytes, POINT origin,
                    RECT clip);
// Ends a surface device context; FALSE for NULL or an unknown handle.
BOOL DeleteSurfaceDC(HDC hdc);
// Sets every writable pixel that no copy has written since the device context
// was made to `pixel`, and leaves the pixels the copies wrote as they are. A
// paint that draws first and then fills the rest with the background shows
// the same as one that erases everything first, without writing the covered
// pixels twice. FALSE for a bad device context.
BOOL FillUnwrittenSurface(HDC hdc, std::uint32_t pixel);

// ---- copies of device-independent bitmaps --------------------------------------
// Both take the bitmap description as the toolkit keeps it: a 40-byte info header
// or a 12-byte core header, directly followed by the colour table; rows bottom-up,
// each padded to 4 bytes. Drawn: 1, 4 and 8 bits per pixel through the colour
// table (info header: biClrUsed entries when nonzero, else 2^bits; core header:
// 2^bits entries of 3 bytes), and 16 (5-5-5), 24 and 32 bits as colour words, all
// with BI_RGB. Refused with 0 and the surface untouched: a bad device context,
// null pointers, another header size, depth or compression, a negative width or
// height, a use other than DIB_RGB_COLORS, and a pixel in the copied area whose
// colour index lies beyond the colour table. Only the rows and columns that the
// call names are read, and only within the bitmap.

// Copies a w x h rectangle one to one. (xSrc, ySrc) is its lower-left corner in
// the bitmap, with rows numbered from the bottom row of the picture (row 0); bitmap
// row r lands on device row yDest + (ySrc + h - 1 - r). `lpvBits` holds the
// cLines scan lines from startScan upwards; rows outside that band (or outside
// the bitmap) are not drawn. Returns the number of scan lines of the band that lie
// in the copied rectangle (however the device clips them); 0 on failure.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                      UINT startScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                      UINT colorUse);

// Copies the source rectangle (xSrc, ySrc, srcWidth, srcHeight) onto the
// destination rectangle (xDest, yDest, destWidth, destHeight) with SRCCOPY. The
// source rectangle is in picture coordinates from the top: ySrc counts rows from
// the top row of the picture, the way a RECT of the picture reads (unlike
// SetDIBitsToDevice above, whose ySrc counts from the bottom). Destination pixel
// (dx, dy) of the rectangle shows source pixel (xSrc + dx * srcWidth / destWidth,
// ySrc + dy * srcHeight / destHeight), so under COLORONCOLOR a reduction drops rows
// and columns and an enlargement repeats them; source pixels outside the bitmap
// leave their destination pixels untouched. Sizes must be positive; a copy that
// changes the size needs the COLORONCOLOR mode. Returns the number of source scan
// lines of the rectangle within the bitmap; 0 on failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                  UINT usage, DWORD rop);

// Sets the stretching mode; returns the previous one, 0 for a bad device context
// or an unknown mode.
int SetStretchBltMode(HDC hdc, int mode);
// The current stretching mode, 0 for a bad device context.
int GetStretchBltMode(HDC hdc);

// ---- palettes -------------------------------------------------------------------
// A new palette from a logical palette record (version 0x300, 1 or more entries),
// owned by the caller, who frees it with DeleteObject; NULL for a bad record.
HPALETTE CreatePalette(const LOGPALETTE* lplgpl);
// Copies up to count entries from entry `start`; returns the number copied, or,
// with a null `entries`, the palette's size. 0 for a bad palette.
UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, PALETTEENTRY* entries);
// Selects a palette into a device context; returns the palette selected before,
// NULL for a bad device context or palette. bForceBackground is kept for
// callers' sake: a true-colour surface has no foreground palette to realise.
HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL bForceBackground);
// The palette selected into a device context, NULL for a bad one.
HPALETTE GetCurrentPalette(HDC hdc);
// Frees a palette. A device context that still had it selected falls back to the
// default palette. The default palette itself is not freed (TRUE all the same);
// FALSE for NULL or an unknown handle.
BOOL DeleteObject(HGDIOBJ hObject);

// ---- test seams -------------------------------------------------------------------
// These change nothing unless a test calls them.
namespace gdi_testing {

enum class Call {
  SetDIBitsToDevice,
  StretchDIBits,
  SetStretchBltMode,
  SelectPalette,
  CreatePalette,
  DeleteObject,
};

// One call as it reached the GDI, recorded after it ran.
struct RecordedCall {
  Call call;
  HDC hdc = NULL;                     // NULL for CreatePalette and DeleteObject
  std::vector<std::int64_t> values;   // integer arguments after the device context, in
                                      // the call's order (pointers and handles left out)
  const void* bits = nullptr;         // SetDIBitsToDevice, StretchDIBits
  const BITMAPINFO* info = nullptr;   // SetDIBitsToDevice, StretchDIBits
  const LOGPALETTE* logPalette = nullptr;  // CreatePalette; still valid in the recorder
  HGDIOBJ object = nullptr;           // SelectPalette's palette, DeleteObject's object
  std::int64_t result = 0;            // the call's result (handles as integers)
};

using CallRecorder = std::function<void(const RecordedCall&)>;
// Every call above (except the queries) is handed to the recorder until an empty
// function is set again.
void SetCallRecorder(CallRecorder recorder);

// Device contexts and palettes created and not yet deleted.
std::size_t LiveDeviceContextCount();
std::size_t LivePaletteCount();

}  // namespace gdi_testing
