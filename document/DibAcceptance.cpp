#include "document/DibAcceptance.h"

#include <cstdint>
#include <cstring>

#include "document/DibRows.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "toolkit/DibHeaderKinds.h"

namespace {

constexpr std::size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr std::size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr std::size_t kCoreHeaderSize = sizeof(BITMAPCOREHEADER);
constexpr std::size_t kTwoColourTable = 2 * sizeof(RGBQUAD);
// A .bmp file's length is a 32-bit field; no picture larger than that can be
// complete in one.
constexpr std::uint64_t kLargestContent = 0xFFFFFFFFu - kFileHeaderSize;

// The info-header kinds that extend BITMAPINFOHEADER: the 52- and 56-byte
// forms with the colour masks inside, the 64-byte OS/2 2.x header, and the
// version 4 and 5 headers that ImageMagick and GIMP write.
bool IsLongInfoHeaderSize(DWORD size) {
  const DibHeaderKind* kind = FindDibHeaderKind(size);
  return kind && kind->opensWithInfoHeader && kind->size > kInfoHeaderSize;
}

// Rows of a 40-byte header block: checks and in-place normalisation. The
// colour count is 2, so PackedDibBits puts the rows 8 bytes after the header.
DibProblem AcceptInfoHeader(LPSTR lpDib, std::size_t contentSize) {
  BITMAPINFOHEADER info;
  std::memcpy(&info, lpDib, sizeof info);

  switch (info.biBitCount) {
    case 1:
    case 4:
    case 8:
      break;
    case 16:
    case 24:
    case 32:
      return DibProblem::DirectColours;
    default:
      return DibProblem::UnsupportedDepth;
  }
  // For a 1-bit picture BI_BITFIELDS is no valid form either.
  if (info.biCompression != BI_RGB) return DibProblem::Compressed;
  if (info.biWidth < 0) return DibProblem::NegativeWidth;
  if (info.biWidth == 0 || info.biHeight == 0) return DibProblem::NoPixels;

  // 64-bit arithmetic: a 32-bit stride × height can wrap to a small number
  // that a short file would seem to hold.
  const std::uint64_t width = std::uint64_t(info.biWidth);
  const bool topDown = info.biHeight < 0;
  const std::uint64_t rowCount =
      topDown ? std::uint64_t(-std::int64_t(info.biHeight)) : std::uint64_t(info.biHeight);
  const std::uint64_t stride = (std::uint64_t(info.biBitCount) * width + 31) / 32 * 4;
  const std::uint64_t needed = kInfoHeaderSize + kTwoColourTable + stride * rowCount;
  if (needed > kLargestContent) return DibProblem::SizeImpossible;
  if (needed > contentSize) return DibProblem::RowsIncomplete;

  BYTE* rows = reinterpret_cast<BYTE*>(PackedDibBits(lpDib));
  if (topDown) {
    ReverseRowOrder(rows, std::size_t(stride), std::size_t(rowCount));
    WriteField<LONG>(lpDib + offsetof(BITMAPINFOHEADER, biHeight), LONG(rowCount));
  }
  if (info.biBitCount != 1) {
    if (!PackTwoColourRows(rows, std::size_t(width), std::size_t(rowCount), info.biBitCount,
                           std::size_t(stride))) {
      return DibProblem::IndexOutsideTable;
    }
    const std::size_t packedSize = MonochromeStride(std::size_t(width)) * std::size_t(rowCount);
    // What lay behind the packed rows is no part of the picture any more.
    std::memset(rows + packedSize, 0, std::size_t(stride * rowCount) - packedSize);
    WriteField<WORD>(lpDib + offsetof(BITMAPINFOHEADER, biBitCount), 1);
    WriteField<DWORD>(lpDib + offsetof(BITMAPINFOHEADER, biSizeImage), DWORD(packedSize));
  }
  return DibProblem::None;
}

// A 1-bit core-header picture rewritten as the 40-byte form in a new block,
// *phInfo: the header grows by 28 bytes and each table entry by one, more
// than the block's spare bytes hold. The caller frees the old block once its
// lock has ended.
DibProblem AcceptCoreHeader(LPSTR lpCore, std::size_t contentSize, HPACKEDDIB* phInfo) {
  BITMAPCOREHEADER core;
  std::memcpy(&core, lpCore, sizeof core);

  // A colour count of 2 with the core layout means 1 bit per pixel.
  if (core.bcBitCount != 1) return DibProblem::UnsupportedDepth;
  if (core.bcWidth == 0 || core.bcHeight == 0) return DibProblem::NoPixels;
  const std::size_t stride = MonochromeStride(core.bcWidth);
  const std::size_t rowBytes = stride * core.bcHeight;  // at most 8 KiB × 65535
  if (kCoreHeaderSize + 2 * sizeof(RGBTRIPLE) + rowBytes > contentSize) return DibProblem::RowsIncomplete;

  HPACKEDDIB hInfo = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kInfoHeaderSize + kTwoColourTable + rowBytes);
  if (!hInfo) return DibProblem::OutOfMemory;
  {
    ScopedGlobalLock infoLock(hInfo);
    if (infoLock) {
      LPSTR lpInfo = infoLock.As<char>();
      BITMAPINFOHEADER info{};
      info.biSize = kInfoHeaderSize;
      info.biWidth = LONG(core.bcWidth);
      info.biHeight = LONG(core.bcHeight);
      info.biPlanes = core.bcPlanes;
      info.biBitCount = 1;
      info.biCompression = BI_RGB;
      info.biSizeImage = DWORD(rowBytes);
      std::memcpy(lpInfo, &info, sizeof info);
      const LPSTR coreTable = lpCore + kCoreHeaderSize;
      for (std::size_t i = 0; i < 2; ++i) {
        RGBQUAD entry{};
        std::memcpy(&entry, coreTable + i * sizeof(RGBTRIPLE), sizeof(RGBTRIPLE));  // blue, green, red
        std::memcpy(lpInfo + kInfoHeaderSize + i * sizeof(RGBQUAD), &entry, sizeof entry);
      }
      std::memcpy(PackedDibBits(lpInfo), PackedDibBits(lpCore), rowBytes);
      *phInfo = hInfo;
      return DibProblem::None;
    }
  }
  GlobalFree(hInfo);
  return DibProblem::OutOfMemory;
}

// The bytes of a block made by ReadPackedDibFile that came from the file: the
// block is as long as the whole file, so its last 14 bytes are not content.
std::size_t PackedDibContentSize(HPACKEDDIB hDib) {
  const std::size_t size = GlobalSize(hDib);
  return size > kFileHeaderSize ? size - kFileHeaderSize : 0;
}

// Step 1 of KeepMonochromeDib, before the colour count is taken: a longer info
// header becomes the 40-byte form and *contentSize shrinks by the bytes
// dropped; any other block is left as it is. HeaderIncomplete when a longer
// info header does not fit in *contentSize, or when the count fields of a
// 40-byte header lie past the end of the block (the reader's blocks are 14
// bytes longer than *contentSize).
DibProblem ShortenLongInfoHeader(LPSTR lpDib, std::size_t* contentSize) {
  if (!lpDib || !contentSize) return DibProblem::HeaderIncomplete;
  // The reader's blocks have 14 spare zero bytes, so the size field is inside
  // the block even for the shortest file, and so are the core layout's fields.
  const DWORD headerSize = ReadField<DWORD>(lpDib);
  if (headerSize == kInfoHeaderSize) {
    // The count is taken from biBitCount and biClrUsed as they lie in the
    // block; past its end there is nothing to take it from. A header cut
    // short but still countable is told apart after the count.
    const std::size_t countEnd = offsetof(BITMAPINFOHEADER, biClrUsed) + sizeof(DWORD);
    return *contentSize + kFileHeaderSize < countEnd ? DibProblem::HeaderIncomplete : DibProblem::None;
  }
  if (!IsLongInfoHeaderSize(headerSize)) return DibProblem::None;
  if (*contentSize < headerSize) return DibProblem::HeaderIncomplete;

  const std::size_t dropped = headerSize - kInfoHeaderSize;
  std::memmove(lpDib + kInfoHeaderSize, lpDib + headerSize, *contentSize - headerSize);
  std::memset(lpDib + *contentSize - dropped, 0, dropped);
  WriteField<DWORD>(lpDib, DWORD(kInfoHeaderSize));
  *contentSize -= dropped;
  return DibProblem::None;
}

// Steps 1 to 3 of KeepMonochromeDib on the locked block. *phRewritten is set
// when the picture was rewritten into a new block.
DibProblem AcceptLockedDib(LPSTR lpDib, std::size_t contentSize, HPACKEDDIB* phRewritten) {
  const DibProblem headerProblem = ShortenLongInfoHeader(lpDib, &contentSize);
  if (headerProblem != DibProblem::None) return headerProblem;
  if (PackedDibColorCount(lpDib) != 2) return DibProblem::NotMonochrome;
  // A two-colour picture is kept only in the form that the reduction, the
  // drawing and the view can read without leaving its block.
  const DWORD headerSize = ReadField<DWORD>(lpDib);
  // A header shorter than its own fields cannot be read here.
  if (contentSize < kCoreHeaderSize || (headerSize == kInfoHeaderSize && contentSize < kInfoHeaderSize)) {
    return DibProblem::HeaderIncomplete;
  }
  if (headerSize == kInfoHeaderSize) return AcceptInfoHeader(lpDib, contentSize);
  if (headerSize == kCoreHeaderSize) return AcceptCoreHeader(lpDib, contentSize, phRewritten);
  return DibProblem::UnknownHeaderKind;
}

}  // namespace

DibProblem KeepMonochromeDib(HPACKEDDIB* phDib) {
  // Nothing was read, which says nothing about memory: a lock that gives no
  // address is taken like a null handle, as every toolkit operation takes it.
  if (!phDib || !*phDib) return DibProblem::NoPicture;
  const std::size_t contentSize = PackedDibContentSize(*phDib);
  HPACKEDDIB hRewritten = NULL;
  DibProblem problem;
  {
    ScopedGlobalLock lock(*phDib);
    if (!lock) return DibProblem::NoPicture;
    problem = AcceptLockedDib(lock.As<char>(), contentSize, &hRewritten);
  }
  if (hRewritten) {
    // The old block's lock has ended: it may go now.
    GlobalFree(*phDib);
    *phDib = hRewritten;
  }
  return problem;
}

DibProblem DibProblemOfFile(PackedDibFileProblem problem) {
  switch (problem) {
    case PackedDibFileProblem::None: return DibProblem::None;
    case PackedDibFileProblem::Empty: return DibProblem::FileEmpty;
    case PackedDibFileProblem::NoFileHeader: return DibProblem::FileTooShort;
    case PackedDibFileProblem::NotBitmapFile: return DibProblem::NotBmpFile;
    case PackedDibFileProblem::LengthMismatch: return DibProblem::FileNotReadWhole;
    case PackedDibFileProblem::OutOfMemory: return DibProblem::OutOfMemory;
  }
  return DibProblem::NoPicture;
}
