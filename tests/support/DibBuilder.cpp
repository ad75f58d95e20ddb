/*
 * Assembles bitmap blocks and files byte by byte for tests, keeps files in temporary folders, and
 * checks for leaked global blocks. The setters only store fields; Build lays out header, colour
 * table, pixels and trailing bytes, and BuildFile and BuildBlock wrap its result. The layout (info
 * or core) and the stored header size are separate state, so a header may contradict itself.
 * TableEntries then decides the table length as a reader of those bytes would, and both
 * PixelOffset and Build rely on it, which keeps the offset and the data in step.
 */
#include "support/DibBuilder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "framework/win32/ScopedGlobalLock.h"

namespace {

// Stores the low byte first. The buffer must already reach past the field, since the index is
// unchecked.
void Put16(Bytes& out, std::size_t at, unsigned value) {
  out[at] = BYTE(value);
  out[at + 1] = BYTE(value >> 8);
}
void Put32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = BYTE(value >> (8 * i));
}

}  // namespace

DibBuilder DibBuilder::Info(LONG width, LONG height, WORD bitCount) {
  DibBuilder b;
  b.info_ = true;
  b.headerSize_ = 40;
  b.width_ = width;
  b.height_ = height;
  b.bitCount_ = bitCount;
  return b;
}

DibBuilder DibBuilder::Core(WORD width, WORD height, WORD bitCount) {
  DibBuilder b;
  b.info_ = false;
  b.headerSize_ = 12;
  b.width_ = width;
  b.height_ = height;
  b.bitCount_ = bitCount;
  return b;
}

DibBuilder& DibBuilder::HeaderSize(DWORD size) { headerSize_ = size; return *this; }
DibBuilder& DibBuilder::ClrUsed(DWORD clrUsed) { clrUsed_ = clrUsed; return *this; }
DibBuilder& DibBuilder::Compression(DWORD compression) { compression_ = compression; return *this; }
DibBuilder& DibBuilder::SizeImage(DWORD sizeImage) { sizeImage_ = sizeImage; return *this; }

// The flag, not the vector's size, marks a custom table: an empty vector gives no table at all
// instead of the grey ramp.
DibBuilder& DibBuilder::Colors(std::vector<COLORREF> colors) {
  colors_ = std::move(colors);
  customColors_ = true;
  return *this;
}

DibBuilder& DibBuilder::PixelData(Bytes data) {
  pixels_ = std::move(data);
  customPixels_ = true;
  return *this;
}

DibBuilder& DibBuilder::Trailing(std::size_t count, BYTE value) {
  trailingCount_ = count;
  trailingValue_ = value;
  return *this;
}

// Rows are padded to 32 bits: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8 bytes. The sum is
// done in 64 bits so that extreme widths don't overflow it, and a negative width counts as 0.
DWORD DibBuilder::Stride() const {
  const std::uint64_t width = width_ > 0 ? std::uint64_t(width_) : 0;
  return DWORD((std::uint64_t(bitCount_) * width + 31) / 32 * 4);
}

std::size_t DibBuilder::RowCount() const {
  // Widened before negating, because the lowest LONG has no positive counterpart.
  return height_ < 0 ? std::size_t(-std::int64_t(height_)) : std::size_t(height_);
}

// Sizes the default rows once, from the fields as they are at that moment. Dimensions, compression
// and SizeImage must therefore be set before the first SetPixel or Fill; later changes don't
// resize the rows.
void DibBuilder::EnsureRows() {
  if (customPixels_ || !pixels_.empty()) return;
  const bool rle = info_ && (compression_ == BI_RLE8 || compression_ == BI_RLE4);
  pixels_.assign(rle ? std::size_t(sizeImage_) : std::size_t(Stride()) * RowCount(), 0);
}

DibBuilder& DibBuilder::SetPixel(int x, int y, unsigned value) {
  EnsureRows();
  const std::size_t rows = RowCount();
  if (x < 0 || x >= width_ || y < 0 || std::size_t(y) >= rows) {
    throw std::out_of_range("DibBuilder::SetPixel outside the picture");
  }
  // Bottom-up unless the height is negative.
  const std::size_t row = height_ < 0 ? std::size_t(y) : rows - 1 - std::size_t(y);
  const std::size_t base = row * Stride();
  const std::size_t bit = std::size_t(x) * bitCount_;
  if (bitCount_ < 8) {
    // The leftmost pixel takes the highest bits. With 4 bits and x = 2, bit is 8, so shift is 4
    // and the high half of byte 1 is written; x = 3 gives shift 0, the low half.
    const unsigned shift = 8 - bitCount_ - unsigned(bit % 8);
    const unsigned mask = ((1u << bitCount_) - 1) << shift;
    BYTE& b = pixels_.at(base + bit / 8);
    b = BYTE((b & ~mask) | ((value << shift) & mask));
  } else {
    // The checked access matters for custom or RLE data, which may be shorter than stride times
    // rows: it throws instead of writing past the end.
    for (unsigned i = 0; i < bitCount_ / 8u; ++i) pixels_.at(base + bit / 8 + i) = BYTE(value >> (8 * i));
  }
  return *this;
}

DibBuilder& DibBuilder::Fill(unsigned value) {
  for (std::size_t y = 0; y < RowCount(); ++y) {
    for (LONG x = 0; x < width_; ++x) SetPixel(int(x), int(y), value);
  }
  return *this;
}

// Only the low 16 bits of clrUsed_ count, so 65541 gives 5 entries and 65536 gives none. With an
// info layout under another header size, the bit count is taken from the upper half of the height:
// a height of 40 yields 0 and no table, while 65536 yields 1 and two entries.
std::size_t DibBuilder::TableEntries() const {
  if (customColors_) return colors_.size();
  // The colour-count rule, read as the toolkit reads the header's bytes.
  if (info_ && headerSize_ == 40 && clrUsed_ != 0) return WORD(clrUsed_);
  if (!info_ && headerSize_ == 40) return 0;  // zeros where biBitCount is read
  WORD bits = bitCount_;
  if (info_ && headerSize_ != 40) bits = WORD(std::uint32_t(height_) >> 16);  // core offset 10
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Info(8, 8, 4) gives 40 + 16 * 4 = 104, and an 8-bit core header 12 + 256 * 3 = 780.
std::size_t DibBuilder::PixelOffset() const {
  const std::size_t layout = info_ ? 40 : 12;
  const std::size_t entrySize = headerSize_ == 40 ? 4 : 3;
  return std::max<std::size_t>(layout, headerSize_) + TableEntries() * entrySize;
}

Bytes DibBuilder::Build() const {
  const std::size_t layout = info_ ? 40 : 12;
  // Zero-filled, so header fields not written below read as 0.
  Bytes out(std::max<std::size_t>(layout, headerSize_), 0);
  Put32(out, 0, headerSize_);
  if (info_) {
    Put32(out, 4, std::uint32_t(width_));
    Put32(out, 8, std::uint32_t(height_));
    Put16(out, 12, 1);
    Put16(out, 14, bitCount_);
    Put32(out, 16, compression_);
    Put32(out, 20, sizeImage_);
    Put32(out, 32, clrUsed_);
  } else {
    Put16(out, 4, unsigned(width_));
    Put16(out, 6, unsigned(height_));
    Put16(out, 8, 1);
    Put16(out, 10, bitCount_);
  }

  const std::size_t entries = TableEntries();
  const bool quads = headerSize_ == 40;
  for (std::size_t i = 0; i < entries; ++i) {
    COLORREF c;
    if (customColors_) {
      c = colors_[i];
    } else {
      // Sixteen entries step by 17, from 0 to 255. The test for more than one entry avoids
      // dividing by zero.
      const BYTE grey = entries > 1 ? BYTE(i * 255 / (entries - 1)) : 0;
      c = RGB(grey, grey, grey);
    }
    out.push_back(GetBValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetRValue(c));
    if (quads) out.push_back(0);
  }

  // Build is const, so the default rows are allocated in a copy; a builder whose pixels were never
  // set still gets its zero rows.
  DibBuilder rows = *this;
  rows.EnsureRows();
  out.insert(out.end(), rows.pixels_.begin(), rows.pixels_.end());
  out.insert(out.end(), trailingCount_, trailingValue_);
  return out;
}

Bytes DibBuilder::BuildFile() const {
  Bytes content = Build();
  return WithFileHeader(content, DWORD(14 + PixelOffset()), DWORD(14 + content.size()));
}

HGLOBAL DibBuilder::BuildBlock() const { return MakeBlock(Build()); }

Bytes WithFileHeader(const Bytes& content, DWORD bfOffBits, DWORD bfSize, WORD bfType) {
  // Sized first and filled by a copy: appending to the 14 bytes makes g++ 12
  // at -O3 warn of a copy out of bounds that cannot happen.
  Bytes out(14 + content.size(), 0);
  // The four bytes at offset 6 are left zero.
  Put16(out, 0, bfType);
  Put32(out, 2, bfSize);
  Put32(out, 10, bfOffBits);
  std::copy(content.begin(), content.end(), out.begin() + 14);
  return out;
}

HGLOBAL MakeBlock(const Bytes& bytes, UINT flags) {
  HGLOBAL h = GlobalAlloc(flags, bytes.size());
  if (!h) return NULL;
  {
    // The inner scope releases the lock before GlobalFree runs on the failure path; on success it
    // is released as the function returns, so the caller gets an unlocked block.
    ScopedGlobalLock lock(h);
    if (lock) {
      if (!bytes.empty()) std::memcpy(lock.Address(), bytes.data(), bytes.size());
      return h;
    }
  }
  GlobalFree(h);
  return NULL;
}

Bytes BlockBytes(HGLOBAL hMem) {
  const std::size_t size = GlobalSize(hMem);
  ScopedGlobalLock lock(hMem);
  if (!lock) return {};
  const auto* begin = lock.As<const BYTE>();
  return Bytes(begin, begin + size);
}

// ---- files -------------------------------------------------------------------

TempFile::TempFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vistrel-test-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  path_ = folder_ + "/picture.bmp";
}

// Once the delegated constructor has finished, a throw here still runs the destructor, which
// removes the folder.
TempFile::TempFile(const Bytes& bytes) : TempFile() {
  if (!WriteFileBytes(path_, bytes)) throw std::runtime_error("cannot write " + path_);
}

// The file goes first because rmdir removes only an empty folder. A test that puts anything else
// in the folder must delete it before this runs.
TempFile::~TempFile() {
  std::remove(path_.c_str());
  rmdir(folder_.c_str());
}

Bytes TempFile::Read() const { return ReadFileBytes(path_); }

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// An empty result doesn't tell an unreadable file from an empty one.
Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- leak check ----------------------------------------------------------------

LiveBlockCheck::LiveBlockCheck() : start_(global_memory::LiveBlockCount()) {}

// Members are destroyed in reverse order, so in a fixture this must be declared before members
// that own blocks, or their blocks count as leaks.
LiveBlockCheck::~LiveBlockCheck() {
  EXPECT_EQ(global_memory::LiveBlockCount(), start_) << "global memory blocks left allocated";
}
