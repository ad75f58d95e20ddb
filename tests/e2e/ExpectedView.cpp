/*
 * Computes from a .bmp file's bytes the pixels a correct view would put on the screen, and holds a
 * screenshot against them. The MonochromeBmp constructor checks the bytes and keeps sizes and
 * offsets, which AsOpened and AsReduced then use to build a top-down ScreenImage. LocatePicture
 * finds where such an image sits in a shot; CompareView takes that position as its origin and
 * counts the differing pixels. Picture colours are 0x00RRGGBB.
 */
#include "e2e/ExpectedView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/reference/LiteralReduction.h"
#include "document/GreyReduction.h"

namespace {

constexpr int kBlock = 16;
constexpr int kMaxCandidates = 24;

std::uint32_t Read32(const std::vector<unsigned char>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// A block of one colour could match in many places, so LocatePicture skips it. The caller keeps
// the whole block inside the image.
bool UniformBlock(const ScreenImage& image, int x0, int y0) {
  const std::uint32_t first = image.at(x0, y0);
  for (int y = y0; y < y0 + kBlock; ++y)
    for (int x = x0; x < x0 + kBlock; ++x)
      if (image.at(x, y) != first) return false;
  return true;
}

bool BlockMatches(const ScreenImage& shot, int sx, int sy, const ScreenImage& picture, int px, int py) {
  for (int y = 0; y < kBlock; ++y) {
    const std::uint32_t* s = &shot.pixels[std::size_t(sy + y) * shot.width + sx];
    const std::uint32_t* p = &picture.pixels[std::size_t(py + y) * picture.width + px];
    if (std::memcmp(s, p, kBlock * sizeof(std::uint32_t)) != 0) return false;
  }
  return true;
}

}  // namespace

MonochromeBmp::MonochromeBmp(std::vector<unsigned char> fileBytes) : bytes_(std::move(fileBytes)) {
  // These 62 bytes cover the file header, the info header and two colour entries, so the fixed
  // offsets read below stay inside the buffer.
  if (bytes_.size() < 14 + 40 + 8 || bytes_[0] != 'B' || bytes_[1] != 'M') throw std::runtime_error("not a .bmp file");
  const std::uint32_t headerSize = Read32(bytes_, 14);
  width_ = int(Read32(bytes_, 18));
  height_ = int(Read32(bytes_, 22));
  const unsigned bitCount = bytes_[28] | bytes_[29] << 8;
  if (headerSize != 40 || bitCount != 1 || width_ <= 0 || height_ <= 0)
    throw std::runtime_error("not a bottom-up 1-bit bitmap with the 40-byte header");
  for (int i = 0; i < 2; ++i) {
    const std::size_t entry = 14 + 40 + 4 * std::size_t(i);  // blue, green, red, reserved
    colors_[i] = std::uint32_t(bytes_[entry + 2]) << 16 | std::uint32_t(bytes_[entry + 1]) << 8 | bytes_[entry];
  }
  pixelOffset_ = Read32(bytes_, 10);
  // Rows are padded to whole 32-bit words: 32 pixels take 4 bytes, 33 take 8.
  stride_ = (unsigned(width_) + 31) / 32 * 4;
  if (pixelOffset_ + std::size_t(stride_) * height_ > bytes_.size()) throw std::runtime_error("pixel rows cut short");
}

ScreenImage MonochromeBmp::AsOpened() const {
  ScreenImage out(width_, height_);
  for (int y = 0; y < height_; ++y) {
    // Rows are stored bottom-up: the top row of the picture is the last one.
    const unsigned char* row = &bytes_[pixelOffset_ + std::size_t(height_ - 1 - y) * stride_];
    // The leftmost pixel is the high bit: x = 10 is bit 5 of byte 1.
    for (int x = 0; x < width_; ++x) out.at(x, y) = colors_[(row[x / 8] >> (7 - x % 8)) & 1];
  }
  return out;
}

std::optional<ScreenImage> MonochromeBmp::AsReduced(const std::string& zoomText) const {
  // atof stops at the percent sign, so "50%" gives 50 and a factor of 2.
  const double f = 100.0 / std::atof(zoomText.c_str());
  GreyReductionLayout layout{};
  if (!PlanGreyReduction(width_, height_, f, &layout)) return std::nullopt;
  std::vector<unsigned char> block(layout.blockBytes, 0);
  BuildGreyReductionLiteral(&bytes_[14], &bytes_[pixelOffset_], width_, height_, stride_, f, layout, block.data(),
                            WhitePixelsOf(&bytes_[14 + 40]));
  ScreenImage out(int(layout.width), int(layout.height));
  for (int y = 0; y < out.height; ++y) {
    // The reduction is stored bottom-up too, so its rows are flipped here; a grey byte 0x80 then
    // becomes 0x808080.
    const unsigned char* row = &block[kGreyReductionPixelOffset + std::size_t(out.height - 1 - y) * layout.stride];
    for (int x = 0; x < out.width; ++x) out.at(x, y) = std::uint32_t(row[x]) * 0x010101u;
  }
  return out;
}

std::optional<std::pair<int, int>> LocatePicture(const ScreenImage& shot, const ScreenImage& picture) {
  // Near the top left, where the view shows it whatever the window's size.
  const int searchWidth = std::min(picture.width, 512) - kBlock;
  const int searchHeight = std::min(picture.height, 400) - kBlock;
  // A block with little in it (the top of one letter) may show in several
  // places; the next candidate then decides.
  int candidates = 0;
  // Steps of 8 pixels make neighbouring candidates overlap by half. A picture under 16 pixels in
  // either direction makes a limit negative, so no block is tried and the result is empty.
  for (int by = 0; by <= searchHeight; by += kBlock / 2) {
    for (int bx = 0; bx <= searchWidth; bx += kBlock / 2) {
      if (UniformBlock(picture, bx, by)) continue;
      if (++candidates > kMaxCandidates) return std::nullopt;
      std::optional<std::pair<int, int>> found;
      bool twice = false;
      // Starting at the block's own offset keeps the origin from going negative. A block at (8, 0)
      // seen at (20, 60) puts the picture at (12, 60). A second match ends the scan, and the next
      // candidate is tried.
      for (int sy = by; sy + kBlock <= shot.height && !twice; ++sy) {
        for (int sx = bx; sx + kBlock <= shot.width && !twice; ++sx) {
          if (shot.at(sx, sy) != picture.at(bx, by) || !BlockMatches(shot, sx, sy, picture, bx, by)) continue;
          twice = found.has_value();
          found = std::make_pair(sx - bx, sy - by);
        }
      }
      if (found && !twice) return found;
      if (!found) return std::nullopt;  // the picture's block is not on the screen at all
    }
  }
  return std::nullopt;
}

std::string Mismatch::Describe() const {
  if (count == 0) return "the view shows what it should";
  char text[160];
  std::snprintf(text, sizeof text, "%ld pixels differ; the first at (%d, %d) is #%06X instead of #%06X", count,
                firstX, firstY, unsigned(seen), unsigned(wanted));
  return text;
}

Mismatch CompareView(const ScreenImage& shot, const ScreenRect& clip, std::pair<int, int> origin,
                     const ScreenImage& picture, std::uint32_t background) {
  Mismatch m;
  for (int y = clip.top; y < clip.bottom; ++y) {
    for (int x = clip.left; x < clip.right; ++x) {
      const int px = x - origin.first, py = y - origin.second;
      const std::uint32_t wanted = picture.contains(px, py) ? picture.at(px, py) : background;
      // Where the clip reaches past the shot, this value cannot equal a picture colour, whose top
      // byte is zero, so the pixel counts as wrong.
      const std::uint32_t seen = shot.contains(x, y) ? shot.at(x, y) : 0xFFFFFFFFu;
      if (seen == wanted) continue;
      if (m.count++ == 0) m.firstX = x, m.firstY = y, m.seen = seen, m.wanted = wanted;
    }
  }
  return m;
}
