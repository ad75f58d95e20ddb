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

// ---- header queries (the block's header kind is told by its size field: 40 is
// the info header, anything else is read with the 12-byte core layout) --------
LPSTR PackedDibBits(LPSTR lpDib);
DWORD PackedDibWidth(LPSTR lpDib);
DWORD PackedDibHeight(LPSTR lpDib);
WORD PackedDibColorTableSize(LPSTR lpDib);
WORD PackedDibColorCount(LPSTR lpDib);

// A new movable block with the same bytes, or NULL.
HGLOBAL DuplicateGlobalBlock(HGLOBAL hMem);

// ---- .bmp files ------------------------------------------------------------
// A new block owned by the caller, or NULL when the file is refused. File
// errors pass to the caller as CFileException*.
HPACKEDDIB ReadPackedDibFile(CFile& file);
// 1 when written; 0 when the block is refused. File errors pass to the caller.
BOOL WritePackedDibFile(HPACKEDDIB hDib, CFile& file);

// ---- drawing ---------------------------------------------------------------
// The drawing call's result, or 0 for a NULL handle.
int DrawPackedDib(HDC hDC, LPRECT lpDCRect, HPACKEDDIB hDib, LPRECT lpDIBRect, CPalette* pPal);
// Nonzero when pPal has taken a palette made from the block's colour table.
BOOL CreatePackedDibPalette(HPACKEDDIB hDib, CPalette* pPal);

// ---- rotation --------------------------------------------------------------
// A new fixed block with the picture turned by fAngle radians (counterclockwise
// on screen) about its lower-left corner, or NULL.
HGLOBAL RotatePackedDib(LPSTR lpDib, float fAngle, COLORREF clrFill);
