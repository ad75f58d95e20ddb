// Small pictures for the GUI tests, written as .bmp files, and the pixels the
// view must show for them.
#pragma once

#include <memory>
#include <string>

#include <QImage>

#include "support/DibBuilder.h"

namespace shell_test {

// A two-colour picture whose pixels vary so that every 2 × 2 block count from
// 0 to 4 occurs. Width and height are even, so the half-size blocks of the
// stored rows are those of the rows as shown.
class MonoPicture {
 public:
  static constexpr int kWidth = 60;   // not a multiple of 32: rows carry pad bits
  static constexpr int kHeight = 40;

  // Colour entry 0 black and entry 1 white, or the other way round (dark
  // pixels set), which a grey copy shows inverted.
  enum class Palette { WhiteIsSet, BlackIsSet };

  explicit MonoPicture(Palette palette = Palette::WhiteIsSet);
  const std::string& path() const { return file_->path(); }

  // Whether pixel (x, y), y from the top as shown, is set.
  static bool IsSet(int x, int y);
  // The picture as shown one to one.
  static QImage Expected(Palette palette = Palette::WhiteIsSet);
  // The picture at "50%": pixel (x, y) is 63 times the set pixels of the 2 × 2
  // block at (2x, 2y).
  static QImage ExpectedHalf();

 private:
  std::unique_ptr<TempFile> file_;
};

// A 24-bit picture: one the viewer refuses.
class TrueColourPicture {
 public:
  TrueColourPicture();
  const std::string& path() const { return file_.path(); }

 private:
  TempFile file_;
};

// Where the view shows `expected` at its top left and the background
// elsewhere: "" when it does, else the first pixel that differs.
std::string CompareWithView(const QImage& view, const QImage& expected, QRgb background);

}  // namespace shell_test
