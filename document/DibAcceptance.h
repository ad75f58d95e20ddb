// The checks a picture read from a file passes before the document keeps it,
// and the one form every kept picture is brought into: a 40-byte info header,
// 1 bit per pixel, no compression, a two-entry colour table of 4-byte entries,
// a positive width and height, and every pixel row inside the block. The
// reduction, the drawing and the view read nothing but that form, so none of
// them can read outside the block.
#pragma once

#include <cstddef>

#include "framework/win32/WinTypes.h"
#include "toolkit/PackedDib.h"

// Why a picture is not kept; None when it is.
enum class DibProblem {
  None,
  // The file is no .bmp file at all (told by the reader):
  FileEmpty,
  FileTooShort,        // shorter than a .bmp file's 14-byte header
  NotBmpFile,          // it does not begin with "BM"
  FileNotReadWhole,    // the reads did not deliver the file's length
  // The picture in it:
  NoPicture,           // no block to look at: a null handle, or one that cannot be locked
  NotMonochrome,       // a colour count other than 2
  HeaderIncomplete,    // the file ends inside the header
  UnknownHeaderKind,   // a header size this program does not read
  DirectColours,       // 16, 24 or 32 bits per pixel: colours, not palette indexes
  UnsupportedDepth,    // any other bit count but 1, 4 and 8
  Compressed,          // a compression other than BI_RGB
  NegativeWidth,
  NoPixels,            // width or height 0
  SizeImpossible,      // stride × height beyond what any .bmp file can hold
  RowsIncomplete,      // the file ends before the last pixel row
  IndexOutsideTable,   // a 4- or 8-bit pixel names neither of the two colours
  OutOfMemory,
};

// The one step between reading a picture and keeping it. *phDib is a block
// made by ReadPackedDibFile: as long as the whole file, so its last 14 bytes
// are no content. In this order:
//  1. A header of one of the longer info kinds (DibHeaderKinds.h: 52 to 124
//     bytes, opening with a BITMAPINFOHEADER) becomes the 40-byte form in place:
//     the colour table and the rows move up behind its first 40 bytes. The
//     toolkit reads every header size but 40 with the core layout, so without
//     this a monochrome file written by today's tools would count 0 colours.
//  2. The colour count (PackedDibColorCount) must be exactly 2: NotMonochrome
//     otherwise.
//  3. The picture is checked and brought into the kept form: a 12-byte core
//     header is rewritten as the 40-byte form (into a new block: the handle
//     changes and the old block is freed), rows stored top-down (negative
//     height) are turned bottom-up in place, and a 4- or 8-bit picture is packed
//     to 1 bit per pixel in place (index 1 set, index 0 clear).
// None when the picture may be kept. On a problem *phDib still holds a block
// (unless it was NULL), the caller's to free; its content is then undefined.
DibProblem KeepMonochromeDib(HPACKEDDIB* phDib);

// Why ReadPackedDibFile gave no block, in the document's terms (None for None).
DibProblem DibProblemOfFile(PackedDibFileProblem problem);
