// Xlib lives in this file alone: its headers define names such as None,
// Bool and Status that clash with the rest of the code.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

#include "e2e/ScreenImage.h"

namespace {

// Position of a mask's lowest set bit and its width, to bring a channel down
// to 8 bits.
struct Channel {
  int shift = 0;
  int bits = 0;
  // Reduces a mask to `shift` and `bits`: 0xF800 gives shift 11 and bits 5. A zero mask has to
  // return first, since the loop below would never meet a set bit; it leaves bits at 0, which
  // Take() turns into a channel value of 0.
  explicit Channel(unsigned long mask) {
    if (!mask) return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  // Channels of 8 bits or more keep their top 8 bits; narrower ones are stretched so that the
  // largest value becomes 255. With 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
  std::uint32_t Take(unsigned long pixel) const {
    if (bits == 0) return 0;
    const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
    return bits >= 8 ? std::uint32_t(value >> (bits - 8)) : std::uint32_t(value * 255 / ((1ul << bits) - 1));
  }
};

}  // namespace

ScreenImage CaptureScreen(const std::string& display) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return {};
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes attributes;
  ScreenImage out;
  if (XGetWindowAttributes(dpy, root, &attributes)) {
    XImage* image =
        XGetImage(dpy, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image) {
      out = ScreenImage(image->width, image->height);
      const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
      // With this layout, on a little-endian machine, a 32-bit word read straight from the image
      // already is 0xRRGGBB below its top byte, which saves an XGetPixel call for each pixel.
      const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                          image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
      for (int y = 0; y < image->height; ++y) {
        // Rows start bytes_per_line apart, which can be more than width times the pixel size
        // because of padding.
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + std::size_t(y) * image->bytes_per_line);
        for (int x = 0; x < image->width; ++x) {
          if (direct) {
            // The top byte carries no colour; left in, it would make equal colours compare as
            // different.
            out.at(x, y) = row[x] & 0xFFFFFF;
          } else {
            const unsigned long p = XGetPixel(image, x, y);
            out.at(x, y) = red.Take(p) << 16 | green.Take(p) << 8 | blue.Take(p);
          }
        }
      }
      // Frees the pixel data along with the XImage, so `row` must not be used after it.
      XDestroyImage(image);
    }
  }
  XCloseDisplay(dpy);
  return out;
}

bool WritePpm(const ScreenImage& image, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
  std::vector<unsigned char> row(std::size_t(image.width) * 3);
  bool ok = true;
  for (int y = 0; y < image.height && ok; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.at(x, y);
      row[std::size_t(x) * 3] = (p >> 16) & 0xFF;
      row[std::size_t(x) * 3 + 1] = (p >> 8) & 0xFF;
      row[std::size_t(x) * 3 + 2] = p & 0xFF;
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  // fclose comes first in the condition so that the file is closed even after a short write. It
  // also flushes the buffer, so a write error may show up only here.
  return std::fclose(file) == 0 && ok;
}
