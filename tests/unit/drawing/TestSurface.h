// A surface device context over a pixel buffer with a guard margin around it, and
// the pixel a test expects from a bitmap.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "framework/win32/Gdi.h"
#include "unit/drawing/TestDib.h"

namespace test_dib {

constexpr std::uint32_t kGuard = 0x5A5A5A5A;  // never a surface pixel (no 0xFF alpha)
constexpr RECT kNoClip = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};

class TestSurface {
 public:
  // A surface of width x height pixels covering the device rectangle from
  // `origin`; each row carries a few pixels of padding, and the buffer a margin.
  TestSurface(int width, int height, POINT origin = {0, 0}, RECT clip = kNoClip)
      : width_(width), height_(height), origin_(origin),
        rowPixels_(std::size_t(width) + 2 * kMargin + 3),
        buffer_(rowPixels_ * (std::size_t(height) + 2 * kMargin), kGuard) {
    dc_ = CreateSurfaceDC(buffer_.data() + kMargin * rowPixels_ + kMargin, width, height,
                          int(rowPixels_ * 4), origin, clip);
  }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;
  ~TestSurface() { DeleteSurfaceDC(dc_); }

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  POINT origin() const { return origin_; }

  // The surface pixel at a device point inside the surface.
  std::uint32_t At(int deviceX, int deviceY) const {
    return buffer_[(std::size_t(deviceY - origin_.y) + kMargin) * rowPixels_ +
                   std::size_t(deviceX - origin_.x) + kMargin];
  }
  // Nothing outside the surface's own pixels (margin, row padding) was written.
  bool OutsideUntouched() const {
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
      const std::size_t row = i / rowPixels_;
      const std::size_t column = i % rowPixels_;
      const bool inside = row >= kMargin && row < kMargin + std::size_t(height_) &&
                          column >= kMargin && column < kMargin + std::size_t(width_);
      if (!inside && buffer_[i] != kGuard) return false;
    }
    return true;
  }
  bool AllGuard() const {
    for (std::uint32_t pixel : buffer_) {
      if (pixel != kGuard) return false;
    }
    return true;
  }

 private:
  static constexpr std::size_t kMargin = 2;
  int width_;
  int height_;
  POINT origin_;
  std::size_t rowPixels_;
  std::vector<std::uint32_t> buffer_;
  HDC dc_;
};

inline std::uint32_t Widen5(std::uint32_t v) { return (v << 3) | (v >> 2); }

// What pixel x of stored row `row` should look like on the surface.
inline std::uint32_t ExpectedColour(const Dib& dib, std::int64_t x, std::size_t row) {
  const std::uint32_t value = dib.Get(x, row);
  switch (dib.bitCount) {
    case 16:
      return 0xFF000000u | Widen5((value >> 10) & 31) << 16 | Widen5((value >> 5) & 31) << 8 |
             Widen5(value & 31);
    case 24:
    case 32:
      return 0xFF000000u | (value & 0xFFFFFFu);
    default:
      return 0xFF000000u | (dib.entries.at(value) & 0xFFFFFFu);
  }
}

}  // namespace test_dib
