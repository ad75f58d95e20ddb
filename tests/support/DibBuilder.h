// Test helper: builds packed bitmap blocks and .bmp byte images by hand, and
// writes bytes to temporary files. Any header the format allows can be made,
// including malformed ones: the builder writes what it is told.
//
//   Bytes dib = DibBuilder::Info(33, 2, 1).SetPixel(0, 0, 1).Build();
//   HGLOBAL h = DibBuilder::Info(8, 8, 4).ClrUsed(5).BuildBlock();   // caller frees
//   TempFile file(DibBuilder::Info(5, 3, 8).BuildFile());
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/win32/GlobalMemory.h"
#include "framework/win32/WinTypes.h"

using Bytes = std::vector<BYTE>;

class DibBuilder {
 public:
  // A 40-byte info header (BITMAPINFOHEADER), compression 0, biSizeImage 0,
  // biClrUsed 0, one plane.
  static DibBuilder Info(LONG width, LONG height, WORD bitCount);
  // A 12-byte core header (BITMAPCOREHEADER), one plane.
  static DibBuilder Core(WORD width, WORD height, WORD bitCount);

  // The header's size field. For an info builder another value than 40 keeps
  // the 40 info bytes but stores this size; for a core builder the 12 core
  // bytes are followed by zeros up to this size (108 gives a header that the
  // toolkit reads with the core layout). The colour table follows at this size
  // (or after the layout's own bytes when the size is smaller than them).
  DibBuilder& HeaderSize(DWORD size);
  // Info header fields.
  DibBuilder& ClrUsed(DWORD clrUsed);
  DibBuilder& Compression(DWORD compression);
  DibBuilder& SizeImage(DWORD sizeImage);
  // The colour table, as COLORREFs (red in the low byte), written as RGBQUADs
  // after an info header and RGBTRIPLEs after any other. Without it the table
  // holds as many entries as the colour-count rule gives (low 16 bits of
  // biClrUsed, else 2, 16 or 256 for 1, 4 or 8 bits), a grey ramp from black
  // to white (entry i of 256 is grey i; 2 entries are black and white).
  DibBuilder& Colors(std::vector<COLORREF> colors);
  // The pixel data as stored, replacing the default rows (all zero bytes:
  // stride × |height| for uncompressed data, biSizeImage bytes for RLE).
  DibBuilder& PixelData(Bytes data);
  // Sets pixel (x, y) of the default rows, y counted from the top of the
  // picture as shown (rows are stored bottom-up). value is the palette index
  // for 1 to 8 bits, or the little-endian pixel for 16, 24 and 32 bits.
  DibBuilder& SetPixel(int x, int y, unsigned value);
  // Fills every pixel of the default rows with the same value (pad bits stay 0).
  DibBuilder& Fill(unsigned value);
  // Extra bytes appended after the pixel data.
  DibBuilder& Trailing(std::size_t count, BYTE value = 0);

  // Header, colour table and pixel rows, back to back (then any trailing bytes).
  Bytes Build() const;
  // "BM", bfSize = 14 + content, bfOffBits = 14 + header size + table size,
  // then Build().
  Bytes BuildFile() const;
  // A new movable, zero-filled global block holding Build(); owned by the
  // caller (free with GlobalFree). NULL when the allocation fails.
  HGLOBAL BuildBlock() const;

  // The row stride in bytes, ((bitCount × width + 31) / 32) × 4.
  DWORD Stride() const;
  // Offset of the pixel data in Build().
  std::size_t PixelOffset() const;

 private:
  DibBuilder() = default;
  std::size_t TableEntries() const;
  std::size_t RowCount() const;

  bool info_ = true;
  DWORD headerSize_ = 40;
  LONG width_ = 0;
  LONG height_ = 0;
  WORD bitCount_ = 1;
  DWORD compression_ = 0;
  DWORD sizeImage_ = 0;
  DWORD clrUsed_ = 0;
  bool customColors_ = false;
  std::vector<COLORREF> colors_;
  bool customPixels_ = false;
  Bytes pixels_;  // default rows; allocated on first use
  std::size_t trailingCount_ = 0;
  BYTE trailingValue_ = 0;
  void EnsureRows();
};

// A 14-byte file header ("BM" unless told otherwise) in front of content.
Bytes WithFileHeader(const Bytes& content, DWORD bfOffBits, DWORD bfSize,
                     WORD bfType = DIB_HEADER_MARKER);

// A new global block holding bytes (GHND unless told otherwise), or NULL.
HGLOBAL MakeBlock(const Bytes& bytes, UINT flags = GHND);
// Every byte of a block (GlobalSize of them), read under a lock; empty for a
// handle that gives no address.
Bytes BlockBytes(HGLOBAL hMem);

// A file "picture.bmp" in a fresh private folder under $TMPDIR (or /tmp);
// the file and the folder are removed when the object goes. The default
// constructor makes the folder only: path() names no file yet.
class TempFile {
 public:
  TempFile();
  explicit TempFile(const Bytes& bytes);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  const char* c_str() const { return path_.c_str(); }
  const std::string& folder() const { return folder_; }
  // The file's whole current content (empty when there is none).
  Bytes Read() const;

 private:
  std::string folder_;
  std::string path_;
};

// Writes bytes to path (created or truncated); false on failure.
bool WriteFileBytes(const std::string& path, const Bytes& bytes);
// The whole content of path; empty when it cannot be read.
Bytes ReadFileBytes(const std::string& path);

// Records the number of live global blocks when made and checks (gtest
// EXPECT) that it is the same when destroyed: put one in a fixture.
class LiveBlockCheck {
 public:
  LiveBlockCheck();
  ~LiveBlockCheck();
  LiveBlockCheck(const LiveBlockCheck&) = delete;
  LiveBlockCheck& operator=(const LiveBlockCheck&) = delete;

 private:
  std::size_t start_;
};
