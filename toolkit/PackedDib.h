// Packed bitmaps: a device-independent bitmap whose header, colour table and
// bottom-up pixel rows lie back to back in one global memory block.
//
// Every operation that takes a handle accepts NULL and gives its failure value
// (0 or NULL); none frees or keeps a block it is given, and none raises an
// exception of its own. The queries take the address of a locked block and do
// plain arithmetic on its header.
#pragma once

#include "framework/win32/WinTypes.h"

class CFile;
class CPalette;

// A handle to a global memory block that holds a packed bitmap; NULL is no picture.
typedef HGLOBAL HPACKEDDIB;

// ---- header queries (the block's header kind is told by its size field, see
// DibHeaderKinds.h: 40 is the info header, anything else is read with the
// 12-byte core layout) ---------------------------------------------------------
// Width and height are the info header's signed fields as stored, or the core
// header's 16-bit fields widened without sign; the colour count and the table
// size are 16 bits wide (the size wraps above 16383 entries). A null address
// gives 0 (NULL for PackedDibBits).
LPSTR PackedDibBits(LPSTR lpDib);
DWORD PackedDibWidth(LPSTR lpDib);
DWORD PackedDibHeight(LPSTR lpDib);
WORD PackedDibColorTableSize(LPSTR lpDib);
WORD PackedDibColorCount(LPSTR lpDib);

// A new movable block with the same bytes, or NULL.
HGLOBAL DuplicateGlobalBlock(HGLOBAL hMem);

// ---- .bmp files ------------------------------------------------------------
// A new block owned by the caller, or NULL when the file is refused (shorter
// than 14 bytes, not "BM", fewer bytes than its length promised). The block
// is as long as the file and holds every byte after the 14-byte file header,
// then 14 zero bytes; the bitmap header is not checked. File errors pass to the
// caller as CFileException*, with nothing left allocated.
HPACKEDDIB ReadPackedDibFile(CFile& file);
// Why the reader refused a file.
enum class PackedDibFileProblem {
  None,            // read: the block is the caller's
  Empty,           // not one byte
  NoFileHeader,    // shorter than the 14-byte file header
  NotBitmapFile,   // the first two bytes are not "BM"
  LengthMismatch,  // the reads did not deliver the length the length query reported
  OutOfMemory,     // no block for the content
};
// The same reader, also saying why it gave NULL: *pProblem is None with a block,
// the reason without one.
HPACKEDDIB ReadPackedDibFile(CFile& file, PackedDibFileProblem* pProblem);
// 1 when written; 0 when the block is refused (a header size other than 40, or
// a header that describes more bytes than the block holds) and nothing is
// written. Stores the computed pixel data size into biSizeImage, except for
// run-length data. File errors pass to the caller as the same CFileException*,
// with the block unlocked.
BOOL WritePackedDibFile(HPACKEDDIB hDib, CFile& file);

// ---- drawing ---------------------------------------------------------------
// The drawing call's result, or 0 for a NULL handle.
int DrawPackedDib(HDC hDC, LPRECT lpDCRect, HPACKEDDIB hDib, LPRECT lpDIBRect, CPalette* pPal);
// Nonzero when pPal has taken a palette made from the block's colour table.
BOOL CreatePackedDibPalette(HPACKEDDIB hDib, CPalette* pPal);

// ---- rotation --------------------------------------------------------------
// A new fixed block with the picture turned by fAngle radians (counterclockwise
// on screen) about its lower-left corner, or NULL. lpDib is the locked address
// of a global memory block; its header is read with the 40-byte layout
// whatever its size field says (a 12-byte core header is refused), and the
// source is refused when its table or rows would run past the end of that
// block, or when the address lies in no block at all.
HGLOBAL RotatePackedDib(LPSTR lpDib, float fAngle, COLORREF clrFill);
