// RotatePackedDib on a picture made from the bytes, then the turned picture
// drawn and turned into a palette.
//
// Input: 40 header bytes, 4 bytes of angle (a float's bits, NaN and infinity
// included), 4 bytes of fill colour, then the bytes of the colour table and the
// pixel rows (zeros where the input runs out). The header is taken as it is
// except that the sizes are kept small (width and height modulo 181, so also
// negative ones; bits per pixel modulo 40; biClrUsed modulo 300; compression
// 0 to 7), and its size field is 40 unless the first byte is odd.
//
// Byte 17 (above the compression's three bits) makes the header lie: with bit
// 0 set the source's block is as long as the input's own bytes (40 header
// bytes and what follows the fill colour) rather than as long as the header
// says, and with bit 1 set biClrUsed is taken whole (and the block is the
// input's), so the table it claims may run far past the block. A header that claims more than its block holds must
// be refused. Otherwise the block is exactly as long as the header says. The
// source is a fixed global block, so the rotation can find its end, and a read
// past it is caught.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzHarness.h"
#include "framework/core/Palette.h"

namespace {

std::uint32_t Take32(const std::uint8_t* data, std::size_t size, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (at + i < size) value |= std::uint32_t(data[at + i]) << (8 * i);
  }
  return value;
}

std::uint64_t Stride(std::int64_t width, unsigned bitCount) {
  if (width <= 0) return 0;
  return ((std::uint64_t(width) * bitCount + 31) & ~std::uint64_t(31)) / 8;
}

// Pixel value of (x, y) in rows `stride` apart, for the depths that have a layout.
std::uint32_t PixelAt(const BYTE* bits, std::uint64_t stride, unsigned bitCount, std::int64_t x,
                      std::int64_t y) {
  const BYTE* row = bits + std::uint64_t(y) * stride;
  switch (bitCount) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (x % 2) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    default: {
      std::uint32_t value = 0;
      for (unsigned i = 0; i < bitCount / 8; ++i) value |= std::uint32_t(row[x * (bitCount / 8) + i]) << (8 * i);
      return value;
    }
  }
}

bool HasPixelLayout(unsigned bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t header[40] = {};
  std::memcpy(header, data, std::min<std::size_t>(size, 40));
  const DWORD headerSize = (size > 0 && (data[0] & 1)) ? ReadField<DWORD>(header) : 40;
  const LONG width = LONG(std::int32_t(ReadField<DWORD>(header + 4)) % 181);
  const LONG height = LONG(std::int32_t(ReadField<DWORD>(header + 8)) % 181);
  const WORD bitCount = WORD(ReadField<WORD>(header + 14) % 40);
  const DWORD compression = ReadField<DWORD>(header + 16) & 7;
  // A whole biClrUsed may claim gigabytes: only a block sized by the input holds it.
  const bool wholeColorsUsed = (header[17] & 2) != 0;
  const bool blockFromInput = (header[17] & 1) != 0 || wholeColorsUsed;
  const DWORD colorsUsed = wholeColorsUsed ? ReadField<DWORD>(header + 32) : ReadField<DWORD>(header + 32) % 300;
  WriteField<DWORD>(header + 0, headerSize);
  WriteField<LONG>(header + 4, width);
  WriteField<LONG>(header + 8, height);
  WriteField<WORD>(header + 14, bitCount);
  WriteField<DWORD>(header + 16, compression);
  WriteField<DWORD>(header + 32, colorsUsed);

  float angle;
  const std::uint32_t angleBits = Take32(data, size, 40);
  std::memcpy(&angle, &angleBits, sizeof angle);
  const COLORREF fill = Take32(data, size, 44);

  // What the header describes: the entries behind it and the rows.
  std::uint64_t entries;
  if (bitCount <= 8) {
    entries = colorsUsed != 0 ? colorsUsed : std::uint64_t(1) << bitCount;
  } else {
    entries = colorsUsed + (compression == BI_BITFIELDS ? 3 : 0);
  }
  const std::uint64_t tableEnd = 40 + 4 * entries;
  const std::uint64_t sourceStride = Stride(width, bitCount);
  const std::uint64_t rows = height > 0 ? std::uint64_t(height) : 0;
  const std::uint64_t described = tableEnd + sourceStride * rows;  // below 2^35
  const std::size_t rest = size > 48 ? size - 48 : 0;
  const std::size_t sourceSize = blockFromInput ? 40 + rest : std::size_t(described);
  const bool lies = described > sourceSize;

  // A fixed block: its handle is its address, and nothing else is allocated
  // for it, so the live count below holds with it.
  struct FreeBlock {
    void operator()(BYTE* p) const { GlobalFree(p); }
  };
  std::unique_ptr<BYTE, FreeBlock> source(static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, sourceSize)));
  if (!source) return 0;
  std::memcpy(source.get(), header, 40);
  const std::size_t copied = std::min(rest, sourceSize - 40);
  if (copied) std::memcpy(source.get() + 40, data + 48, copied);
  std::memset(source.get() + 40 + copied, 0, sourceSize - 40 - copied);

  const std::size_t liveBefore = global_memory::LiveBlockCount();
  HGLOBAL hTurned = RotatePackedDib(reinterpret_cast<LPSTR>(source.get()), angle, fill);
  // Only the 12-byte core header is refused by its size field.
  const bool refusedKind = headerSize == 12 || height < 0 || (compression != BI_RGB && compression != BI_BITFIELDS);
  if (refusedKind) fuzz::Require(hTurned == NULL, "a refused kind of source gives NULL");
  if (lies) fuzz::Require(hTurned == NULL, "a header claiming more than its block holds gives NULL");

  if (hTurned) {
    fuzz::Require(global_memory::LiveBlockCount() == liveBefore + 1, "one block made");
    const auto* out = static_cast<const BYTE*>(hTurned);
    const LONG newWidth = ReadField<LONG>(out + 4);
    const LONG newHeight = ReadField<LONG>(out + 8);
    const std::int64_t reach = std::int64_t(std::abs(width)) + std::int64_t(std::abs(height)) + 2;
    fuzz::Require(newWidth >= 0 && newHeight >= 0 && newWidth <= reach && newHeight <= reach,
                  "turned box is as large as the corners reach");
    const std::uint64_t imageSize = Stride(newWidth, bitCount) * std::uint64_t(newHeight);
    fuzz::Require(GlobalSize(hTurned) == tableEnd + imageSize, "block is header, table and rows");
    fuzz::Require(ReadField<DWORD>(out + 20) == imageSize, "biSizeImage is the turned rows' size");
    // Everything but W', H' and biSizeImage is the source's, colour table included.
    fuzz::Require(std::memcmp(out, source.get(), 4) == 0 && std::memcmp(out + 12, source.get() + 12, 8) == 0 &&
                      std::memcmp(out + 24, source.get() + 24, std::size_t(tableEnd) - 24) == 0,
                  "header and colour table are the source's");

    // Angle 0 moves nothing.
    if (angle == 0.0f && width > 0 && HasPixelLayout(bitCount)) {
      fuzz::Require(newWidth == width && newHeight == height, "angle 0 keeps the size");
      const BYTE* from = source.get() + tableEnd;
      const BYTE* to = out + tableEnd;
      for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
          fuzz::Require(PixelAt(from, sourceStride, bitCount, x, y) == PixelAt(to, sourceStride, bitCount, x, y),
                        "angle 0 keeps every pixel");
        }
      }
    }

    // The turned picture goes to the drawing calls as any block would.
    fuzz::PaintBothCorners(hTurned, false);
    {
      CPalette palette;
      CreatePackedDibPalette(hTurned, &palette);
    }
    fuzz::Require(GlobalFree(hTurned) == NULL, "turned block frees");
  }
  fuzz::Require(global_memory::LiveBlockCount() == liveBefore, "no block leaked");
  return 0;
}
