/*
 * Writes the test pictures and works out the pixels the view must show for them. IsSet is the one
 * source of the two-colour pattern: MonoFileBytes stores it in the file, while Expected and
 * ExpectedHalf compute images from it without reading that file. CompareWithView then holds a
 * grabbed view against such an image.
 */
#include "TestPictures.h"

#include <sstream>

namespace shell_test {

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

Bytes MonoFileBytes(MonoPicture::Palette palette) {
  DibBuilder builder = DibBuilder::Info(MonoPicture::kWidth, MonoPicture::kHeight, 1);
  if (palette == MonoPicture::Palette::BlackIsSet) builder.Colors({kWhite, kBlack});
  for (int y = 0; y < MonoPicture::kHeight; ++y)
    for (int x = 0; x < MonoPicture::kWidth; ++x)
      if (MonoPicture::IsSet(x, y)) builder.SetPixel(x, y, 1);
  return builder.BuildFile();
}

}  // namespace

MonoPicture::MonoPicture(Palette palette) : file_(std::make_unique<TempFile>(MonoFileBytes(palette))) {}

// At x = 0 the right side is 0, so only the stripes at y = 0, 13, 26 and 39 are set; at x = 59 it
// is 649 / 60 = 10, so only a remainder of 10 stays clear.
bool MonoPicture::IsSet(int x, int y) {
  // An uneven mix: sparse on the left, dense on the right, with stripes, so
  // a picture shifted, flipped or mirrored by one pixel does not match.
  return ((x * 7 + y * 3 + (x * y) % 5) % 11) < (x * 11) / kWidth || (y % 13 == 0 && x < 20);
}

QImage MonoPicture::Expected(Palette palette) {
  const QRgb set = palette == Palette::WhiteIsSet ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
  const QRgb clear = palette == Palette::WhiteIsSet ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) image.setPixel(x, y, IsSet(x, y) ? set : clear);
  return image;
}

QImage MonoPicture::ExpectedHalf() {
  QImage image(kWidth / 2, kHeight / 2, QImage::Format_RGB32);
  for (int y = 0; y < kHeight / 2; ++y) {
    for (int x = 0; x < kWidth / 2; ++x) {
      const int set = IsSet(2 * x, 2 * y) + IsSet(2 * x + 1, 2 * y) + IsSet(2 * x, 2 * y + 1) +
                      IsSet(2 * x + 1, 2 * y + 1);
      // Three set pixels give 189 and four give 252, so even a full block is not pure white.
      const int grey = 63 * set;
      image.setPixel(x, y, qRgb(grey, grey, grey));
    }
  }
  return image;
}

TrueColourPicture::TrueColourPicture() : file_(DibBuilder::Info(8, 6, 24).Fill(0x3366CC).BuildFile()) {}

std::string CompareWithView(const QImage& view, const QImage& expected, QRgb background) {
  if (view.isNull()) return "no view";
  // Checked first, since a clipped picture would otherwise pass on the part that is visible.
  if (view.width() < expected.width() || view.height() < expected.height()) return "view smaller than the picture";
  for (int y = 0; y < view.height(); ++y) {
    for (int x = 0; x < view.width(); ++x) {
      const bool inside = x < expected.width() && y < expected.height();
      // The mask drops the alpha byte, which may differ between image formats. With a null
      // `expected`, `inside` is false everywhere and no pixel is read from it.
      const QRgb want = (inside ? expected.pixel(x, y) : background) & 0xFFFFFF;
      const QRgb got = view.pixel(x, y) & 0xFFFFFF;
      if (want != got) {
        std::ostringstream out;
        out << "pixel (" << x << ", " << y << ") is #" << std::hex << got << ", expected #" << want
            << (inside ? " (picture)" : " (background)");
        return out.str();
      }
    }
  }
  return "";
}

}  // namespace shell_test
