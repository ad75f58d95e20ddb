// Hand-built packed bitmaps for the drawing and rotation tests: the bytes are laid
// out here from the format itself, not through the toolkit's queries, so that a
// fault in those shows up instead of cancelling out.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "framework/win32/WinTypes.h"

namespace test_dib {

inline std::size_t Stride(std::int64_t width, unsigned bitCount) {
  return std::size_t(((std::uint64_t(width) * bitCount + 31) / 32) * 4);
}

// A packed bitmap as bytes. Colour entries are given as 0x00RRGGBB, which is the
// little-endian RGBQUAD (blue first); after a core header only the low three bytes
// are written.
struct Dib {
  DWORD headerSize = sizeof(BITMAPINFOHEADER);  // 40, or 12 for the core header
  LONG width = 0;
  LONG height = 0;
  WORD bitCount = 1;
  DWORD compression = BI_RGB;
  DWORD clrUsed = 0;
  std::vector<DWORD> entries;  // colour table (and, first, bit-field masks)
  std::vector<BYTE> bytes;     // header, table, pixel rows

  std::size_t TableBytes() const {
    return entries.size() * (headerSize == sizeof(BITMAPINFOHEADER) ? 4 : 3);
  }
  std::size_t BitsOffset() const { return headerSize + TableBytes(); }
  std::size_t RowBytes() const { return Stride(width, bitCount); }
  std::size_t Rows() const { return std::size_t(height < 0 ? -std::int64_t(height) : height); }

  // Lays out header and table; the pixel rows are zero.
  Dib& Build() {
    bytes.assign(BitsOffset() + RowBytes() * Rows(), 0);
    BYTE* p = bytes.data();
    WriteField<DWORD>(p, headerSize);
    if (headerSize == sizeof(BITMAPINFOHEADER)) {
      WriteField<LONG>(p + 4, width);
      WriteField<LONG>(p + 8, height);
      WriteField<WORD>(p + 12, 1);
      WriteField<WORD>(p + 14, bitCount);
      WriteField<DWORD>(p + 16, compression);
      WriteField<DWORD>(p + 32, clrUsed);
      for (std::size_t i = 0; i < entries.size(); ++i) WriteField<DWORD>(p + 40 + 4 * i, entries[i]);
    } else {
      WriteField<WORD>(p + 4, WORD(width));
      WriteField<WORD>(p + 6, WORD(height));
      WriteField<WORD>(p + 8, 1);
      WriteField<WORD>(p + 10, bitCount);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(p + headerSize + 3 * i, &entries[i], 3);
      }
    }
    return *this;
  }

  BYTE* Row(std::size_t storedRow) { return bytes.data() + BitsOffset() + storedRow * RowBytes(); }

  // Pixel x of a stored row (0 = the first stored row, the bottom one): an index
  // or a colour word of bitCount bits.
  void Set(std::int64_t x, std::size_t storedRow, std::uint32_t value) {
    BYTE* row = Row(storedRow);
    switch (bitCount) {
      case 1: {
        const BYTE mask = BYTE(0x80u >> (x & 7));
        row[x / 8] = BYTE(value & 1 ? row[x / 8] | mask : row[x / 8] & ~mask);
        break;
      }
      case 4:
        row[x / 2] = x & 1 ? BYTE((row[x / 2] & 0xF0) | (value & 0x0F))
                           : BYTE((row[x / 2] & 0x0F) | ((value & 0x0F) << 4));
        break;
      default:
        std::memcpy(row + x * (bitCount / 8), &value, bitCount / 8);
        break;
    }
  }
  std::uint32_t Get(std::int64_t x, std::size_t storedRow) const {
    const BYTE* row = bytes.data() + BitsOffset() + storedRow * RowBytes();
    switch (bitCount) {
      case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1u;
      case 4:
        return x & 1 ? row[x / 2] & 0x0Fu : row[x / 2] >> 4;
      default: {
        std::uint32_t value = 0;
        std::memcpy(&value, row + x * (bitCount / 8), bitCount / 8);
        return value;
      }
    }
  }
};

// An info-header bitmap with a table of entries (none given: none written).
inline Dib InfoDib(LONG width, LONG height, WORD bitCount, std::vector<DWORD> entries = {}) {
  Dib dib;
  dib.width = width;
  dib.height = height;
  dib.bitCount = bitCount;
  dib.entries = std::move(entries);
  return dib;
}

// A movable zero-filled block holding the bytes; the caller frees it.
inline HGLOBAL ToBlock(const std::vector<BYTE>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  if (block != NULL) {
    ScopedGlobalLock lock(block);
    std::memcpy(lock.Address(), bytes.data(), bytes.size());
  }
  return block;
}

// A block freed when the test leaves its scope.
class Block {
 public:
  explicit Block(const std::vector<BYTE>& bytes) : handle_(ToBlock(bytes)) {}
  explicit Block(HGLOBAL handle) : handle_(handle) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    if (handle_ != NULL) GlobalFree(handle_);
  }
  HGLOBAL get() const { return handle_; }

 private:
  HGLOBAL handle_;
};

// A repeatable spread of values for filling pictures.
inline std::uint32_t Pattern(std::int64_t x, std::int64_t y) {
  std::uint32_t v = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
  v ^= v >> 13;
  return v * 0x9E3779B1u;
}

}  // namespace test_dib
