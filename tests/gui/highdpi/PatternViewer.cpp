/*
 * Starts the viewer on a generated two-colour pattern and computes which pixels it should then
 * show. PatternBit decides every source pixel, and both the bitmap file that StartViewer writes
 * and the expected images come from it, so they cannot drift apart. StartViewer has to run first:
 * ReopenPattern and PatternPath dereference the file pointer it fills, and StopViewer empties that
 * pointer again.
 */
#include "PatternViewer.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "document/GreyReduction.h"
#include "shell/Vistrel.h"
#include "support/DibBuilder.h"
#include "tests/support/reference/LiteralReduction.h"
#include "tests/support/viewer/RunningViewer.h"

namespace highdpi {

namespace {

// Odd sizes: half of them is no whole number of logical pixels.
constexpr int kWidth = 301;
constexpr int kHeight = 203;
constexpr QRgb kColour0 = qRgb(0, 0, 128);      // navy, index 0
constexpr QRgb kColour1 = qRgb(255, 255, 160);  // pale yellow, index 1

// Noise in the top half (no two places alike), stripes 1 to 4 pixels wide below.
bool PatternBit(int x, int y) {
  if (y < kHeight / 2) {
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return (h >> 15) & 1;
  }
  // The 102 lower rows fall into four bands: row 101 gives 1 + 0 * 4 / 102 = 1, row 127 gives 1 +
  // 104 / 102 = 2, and the last row, 202, gives 1 + 404 / 102 = 4.
  const int stripe = 1 + (y - kHeight / 2) * 4 / (kHeight - kHeight / 2);
  return (x / stripe) % 2 == 0;
}

DibBuilder PatternBuilder() {
  DibBuilder b = DibBuilder::Info(kWidth, kHeight, 1);
  b.Colors({0x00800000, 0x00A0FFFF});  // COLORREF: red in the low byte
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (PatternBit(x, y)) b.SetPixel(x, y, 1);
  return b;
}

std::unique_ptr<TempFile>& Pattern() {
  static std::unique_ptr<TempFile> file;
  return file;
}

}  // namespace

bool StartViewer() {
  Pattern() = std::make_unique<TempFile>(PatternBuilder().BuildFile());
  return running_viewer::StartApp({Pattern()->path()}) && running_viewer::MainFrame() != nullptr;
}

// The application ends before the file object is released, so the pattern outlives the viewer that
// has it open.
void StopViewer() {
  running_viewer::StopApp();
  Pattern().reset();
}

void ReopenPattern() {
  theApp.OpenDocumentFile(Pattern()->c_str());
  running_viewer::Settle();
}

const std::string& PatternPath() { return Pattern()->path(); }

QImage PatternAsOpened() {
  QImage out(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) out.setPixel(x, y, PatternBit(x, y) ? kColour1 : kColour0);
  return out;
}

QImage PatternReduced(const char* zoomText) {
  const Bytes dib = PatternBuilder().Build();
  // atof stops at the percent sign: "50%" reads as 50 and gives a factor of 2 source pixels per
  // reduced pixel.
  const double f = 100.0 / std::atof(zoomText);
  GreyReductionLayout layout{};
  if (!PlanGreyReduction(kWidth, kHeight, f, &layout)) return QImage();
  std::vector<BYTE> block(layout.blockBytes, 0);
  const DWORD stride = (kWidth + 31) / 32 * 4;
  // The pixels start after the 40-byte header and two 4-byte palette entries.
  BuildGreyReductionLiteral(dib.data(), dib.data() + 40 + 8, kWidth, kHeight, stride, f, layout, block.data());
  QImage out(int(layout.width), int(layout.height), QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    // Rows are stored bottom-up.
    const BYTE* row = &block[kGreyReductionPixelOffset + std::size_t(out.height() - 1 - y) * layout.stride];
    for (int x = 0; x < out.width(); ++x) out.setPixel(x, y, qRgb(row[x], row[x], row[x]));
  }
  return out;
}

// A null picture has no valid position, so every shown pixel must then be background. Alpha is
// masked out of the comparison.
std::string CompareWithPicture(const QImage& shown, const QImage& picture, QRgb background) {
  std::ostringstream out;
  long differ = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb wanted = picture.valid(x, y) ? picture.pixel(x, y) : background;
      const QRgb seen = shown.pixel(x, y);
      if ((seen & 0xFFFFFF) == (wanted & 0xFFFFFF)) continue;
      if (differ++ == 0)
        out << "device pixel (" << x << ", " << y << ") is #" << std::hex << (seen & 0xFFFFFF) << " instead of #"
            << (wanted & 0xFFFFFF) << std::dec;
    }
  }
  if (differ) out << "; " << differ << " pixels differ";
  return out.str();
}

}  // namespace highdpi
