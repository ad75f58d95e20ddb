// What the view should show, worked out apart from the program: the opened
// monochrome picture in the colours of its own table, or its grey reduction
// for a zoom text, made by the plain reference loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "e2e/ScreenImage.h"

// A 1-bit .bmp file with the 40-byte header and rows stored bottom-up, as read
// from its bytes. Throws std::runtime_error for anything else.
class MonochromeBmp {
 public:
  explicit MonochromeBmp(std::vector<unsigned char> fileBytes);

  int width() const { return width_; }
  int height() const { return height_; }
  // The picture as the view shows it right after opening: each pixel in the
  // colour its index has in the file's table.
  ScreenImage AsOpened() const;
  // The picture after the zoom box applied `zoomText`: the number read the way
  // atof reads it, the factor 100 / number, the reduction by the reference
  // loop, grey level g shown as (g, g, g). Empty when the factor is below 1 or
  // not a number (the view then keeps what it showed); 0 × 0 for the text "0%".
  std::optional<ScreenImage> AsReduced(const std::string& zoomText) const;

 private:
  std::vector<unsigned char> bytes_;
  std::size_t pixelOffset_ = 0;
  int width_ = 0;
  int height_ = 0;
  unsigned stride_ = 0;
  std::uint32_t colors_[2] = {0, 0};
};

// The place of `picture` on the screen: the top-left corner at which a
// distinctive block of it (a non-uniform 16 × 16 block near its top left)
// appears exactly once in `shot`. Empty when the picture is not on the screen,
// or no block of it tells one place.
std::optional<std::pair<int, int>> LocatePicture(const ScreenImage& shot, const ScreenImage& picture);

// Pixels of `shot` inside `clip` that differ from what the view should show:
// `picture` with its top-left corner at `origin`, `background` elsewhere.
struct Mismatch {
  long count = 0;
  int firstX = -1, firstY = -1;
  std::uint32_t seen = 0, wanted = 0;
  std::string Describe() const;
};
Mismatch CompareView(const ScreenImage& shot, const ScreenRect& clip, std::pair<int, int> origin,
                     const ScreenImage& picture, std::uint32_t background);
