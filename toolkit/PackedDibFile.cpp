// .bmp files: a 14-byte file header followed by the packed bitmap exactly as a
// block holds it.
#include <bit>
#include <cstdint>
#include <cstring>

#include "framework/core/File.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "toolkit/DibHeaderKinds.h"
#include "toolkit/PackedDib.h"

// The records are read and written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr DWORD kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);

}  // namespace

HPACKEDDIB ReadPackedDibFile(CFile& file) {
  PackedDibFileProblem problem;
  return ReadPackedDibFile(file, &problem);
}

HPACKEDDIB ReadPackedDibFile(CFile& file, PackedDibFileProblem* pProblem) {
  PackedDibFileProblem ignored;
  PackedDibFileProblem& problem = pProblem ? *pProblem : ignored;
  problem = PackedDibFileProblem::None;
  const DWORD fileLength = file.GetLength();

  BITMAPFILEHEADER header;
  const UINT headerRead = file.Read(&header, kFileHeaderSize);
  if (headerRead != kFileHeaderSize) {
    problem = headerRead == 0 ? PackedDibFileProblem::Empty : PackedDibFileProblem::NoFileHeader;
    return NULL;
  }
  if (header.bfType != DIB_HEADER_MARKER) {
    problem = PackedDibFileProblem::NotBitmapFile;
    return NULL;
  }
  // A length below the 14 bytes just read means the file changed (or its
  // length was misreported) since the query; L - 14 would wrap.
  if (fileLength < kFileHeaderSize) {
    problem = PackedDibFileProblem::LengthMismatch;
    return NULL;
  }

  // The block is as long as the whole file: the content from its first byte
  // on, then 14 bytes that stay 0.
  HPACKEDDIB hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, fileLength);
  if (!hDib) {
    problem = PackedDibFileProblem::OutOfMemory;
    return NULL;
  }
  const UINT contentSize = fileLength - kFileHeaderSize;
  bool locked = false;
  UINT delivered = 0;
  try {
    ScopedGlobalLock lock(hDib);
    locked = bool(lock);
    if (locked) delivered = file.Read(lock.Address(), contentSize);
  } catch (...) {
    // The block is not the caller's yet: its lock ended as the error left the
    // scope, and it is released before the error goes on.
    GlobalFree(hDib);
    throw;
  }
  if (!locked) {
    GlobalFree(hDib);
    problem = PackedDibFileProblem::OutOfMemory;
    return NULL;
  }
  if (delivered != contentSize) {
    GlobalFree(hDib);
    problem = PackedDibFileProblem::LengthMismatch;
    return NULL;
  }
  return hDib;
}

BOOL WritePackedDibFile(HPACKEDDIB hDib, CFile& file) {
  if (!hDib) return 0;
  // Held until this returns, also when a write's error passes through.
  ScopedGlobalLock lock(hDib);
  if (!lock) return 0;
  LPSTR lpDib = lock.As<char>();
  const std::size_t blockSize = GlobalSize(hDib);
  // Only the header the queries read with the info layout is written: the
  // file header's offsets are computed from it.
  if (blockSize < kInfoHeaderSize || QueriedLayout(ReadField<DWORD>(lpDib)) != DibHeaderLayout::Info) return 0;

  BITMAPINFOHEADER info;
  std::memcpy(&info, lpDib, sizeof info);
  const DWORD colorTableSize = PackedDibColorTableSize(lpDib);
  DWORD pixelSize;
  if (info.biCompression == BI_RLE8 || info.biCompression == BI_RLE4) {
    pixelSize = info.biSizeImage;
  } else {
    // 32-bit unsigned arithmetic, as the stored biSizeImage is 32 bits wide.
    const DWORD stride = (DWORD(info.biBitCount) * DWORD(info.biWidth) + 31) / 32 * 4;
    pixelSize = stride * DWORD(info.biHeight);
  }
  // The content is written from the block: a header that describes more than
  // the block holds is refused, as is one that no .bmp file can describe.
  const std::uint64_t contentSize = std::uint64_t(kInfoHeaderSize) + colorTableSize + pixelSize;
  if (contentSize > blockSize || contentSize + kFileHeaderSize > 0xFFFFFFFFu) return 0;
  if (info.biCompression != BI_RLE8 && info.biCompression != BI_RLE4) {
    WriteField<DWORD>(lpDib + offsetof(BITMAPINFOHEADER, biSizeImage), pixelSize);
  }

  BITMAPFILEHEADER header;
  header.bfType = DIB_HEADER_MARKER;
  header.bfSize = DWORD(contentSize) + kFileHeaderSize;
  header.bfReserved1 = 0;
  header.bfReserved2 = 0;
  header.bfOffBits = kFileHeaderSize + kInfoHeaderSize + colorTableSize;
  // A file exception goes on to the caller, who reports and deletes it; the
  // file keeps what was written.
  file.Write(&header, kFileHeaderSize);
  file.Write(lpDib, UINT(contentSize));
  return 1;
}
