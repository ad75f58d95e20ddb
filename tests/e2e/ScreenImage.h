// Pictures of the screen and of what it should show, as 0xRRGGBB pixels, and
// the reading of a screen picture from an X server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // row by row from the top, 0xRRGGBB

  ScreenImage() = default;
  ScreenImage(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  bool empty() const { return pixels.empty(); }
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A rectangle of the screen, right and bottom exclusive.
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

// The whole root window of `display` (":N"); empty when it cannot be read.
ScreenImage CaptureScreen(const std::string& display);

// Writes a binary PPM (P6); false on failure.
bool WritePpm(const ScreenImage& image, const std::string& path);
