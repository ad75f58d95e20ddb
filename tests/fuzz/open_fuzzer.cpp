// The open path with a stranger's file: the bytes become a file, the document
// opens it as File Open does (message boxes answered), and a picture it keeps
// is reduced at every zoom text and painted as the view paints it.
//
// Checked beyond the sanitizers: an open that succeeds keeps exactly the form
// the reduction and the view read (40-byte header, 1 bit, no compression,
// positive sizes, every row inside the block); one that fails leaves the
// document Empty; each reduction has the size its factor gives; no block is
// leaked, left locked or misused.
//
// Inputs above 1 MiB are skipped: every allocation on this path is bounded by
// a small multiple of the file's length (the reader's block is the file, the
// reduction at "100%" at most 8 bytes per byte of 1-bit rows), so larger inputs
// would only slow the search down.
#include <cmath>
#include <cstdint>

#include "FuzzHarness.h"
#include "framework/core/File.h"

namespace {

constexpr std::size_t kLargestInput = std::size_t(1) << 20;

std::int64_t Rounded(double x) { return std::int64_t(x + 0.5); }

// The form every kept picture has; returns W and H.
void CheckKeptForm(HPACKEDDIB hDib, LONG* width, LONG* height) {
  const std::size_t size = GlobalSize(hDib);
  auto* lpDib = static_cast<LPSTR>(GlobalLock(hDib));
  fuzz::Require(lpDib != nullptr, "kept block locks");
  fuzz::Require(size >= sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), "kept block holds header and table");
  BITMAPINFOHEADER info;
  std::memcpy(&info, lpDib, sizeof info);
  fuzz::Require(info.biSize == 40, "kept header is 40 bytes");
  fuzz::Require(info.biBitCount == 1, "kept picture is 1 bit per pixel");
  fuzz::Require(info.biCompression == BI_RGB, "kept picture is not compressed");
  fuzz::Require(info.biWidth > 0 && info.biHeight > 0, "kept picture has positive sizes");
  fuzz::Require(PackedDibColorCount(lpDib) == 2, "kept picture has two colours");
  const std::uint64_t stride = (std::uint64_t(info.biWidth) + 31) / 32 * 4;
  const std::uint64_t needed = std::uint64_t(PackedDibBits(lpDib) - lpDib) + stride * std::uint64_t(info.biHeight);
  fuzz::Require(needed <= size, "kept rows lie inside the block");
  GlobalUnlock(hDib);
  *width = info.biWidth;
  *height = info.biHeight;
}

void CheckReduction(HPACKEDDIB hReduced, LONG width, LONG height, double f) {
  const std::size_t size = GlobalSize(hReduced);
  auto* lpDib = static_cast<LPSTR>(GlobalLock(hReduced));
  fuzz::Require(lpDib != nullptr && size >= 1064, "reduction locks and holds header and grey table");
  const LONG reducedWidth = ReadField<LONG>(lpDib + offsetof(BITMAPINFOHEADER, biWidth));
  const LONG reducedHeight = ReadField<LONG>(lpDib + offsetof(BITMAPINFOHEADER, biHeight));
  fuzz::Require(reducedWidth == Rounded(double(width) / f), "reduced width is r(W / f)");
  fuzz::Require(reducedHeight == Rounded(double(height) / f), "reduced height is r(H / f)");
  fuzz::Require(ReadField<WORD>(lpDib + offsetof(BITMAPINFOHEADER, biBitCount)) == 8, "reduction is 8-bit");
  const std::uint64_t stride = (std::uint64_t(reducedWidth) * 8 + 31) / 32 * 4;
  fuzz::Require(1064 + stride * std::uint64_t(reducedHeight) <= size, "reduced rows lie inside the block");
  GlobalUnlock(hReduced);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  static const bool ready = (fuzz::AnswerMessageBoxes(), true);
  (void)ready;

  const std::size_t liveBefore = global_memory::LiveBlockCount();
  const unsigned long misuseBefore = global_memory::MisuseCount();
  fuzz::WriteScratchFile(data, size);
  {
    fuzz::Doc doc;
    fuzz::MessageCount() = 0;
    BOOL opened = FALSE;
    try {
      opened = doc.OnOpenDocument(fuzz::ScratchFilePath().c_str());
    } catch (CFileException* e) {
      // A file the harness just wrote opens and reads; an error here is a fault.
      e->Delete();
      fuzz::Broken("file error on a readable file");
    }
    if (!opened) {
      fuzz::Require(doc.Source() == NULL && doc.Reduced() == NULL, "failed open leaves the document Empty");
      fuzz::Require(fuzz::MessageCount() == 1, "one message says why for every refusal");
    } else {
      fuzz::Require(doc.Source() != NULL && doc.Reduced() == NULL, "open keeps the source alone");
      fuzz::Require(fuzz::MessageCount() == 0, "no message for a kept picture");
      LONG width = 0, height = 0;
      CheckKeptForm(doc.Source(), &width, &height);
      fuzz::PaintBothCorners(doc.GetDisplayDib());
      for (const double f : kZoomFactors) {
        doc.ReduceImage(f);
        fuzz::Require(doc.Reduced() != NULL, "every zoom text gives a reduction");
        CheckReduction(doc.Reduced(), width, height, f);
        fuzz::Require(doc.GetDisplayDib() == doc.Reduced(), "the reduction is displayed");
        fuzz::PaintBothCorners(doc.GetDisplayDib());
        fuzz::Require(global_memory::LockCount(doc.Source()) == 0, "source unlocked after a reduction");
        fuzz::Require(global_memory::LockCount(doc.Reduced()) == 0, "reduction unlocked after a paint");
      }
      // 0% (an empty or unreadable text): a reduction without pixels.
      doc.ReduceImage(100.0 / 0.0);
      fuzz::Require(doc.Reduced() != NULL && GlobalSize(doc.Reduced()) >= 1064, "0 x 0 reduction");
      fuzz::PaintBothCorners(doc.GetDisplayDib());
    }
  }
  fuzz::Require(global_memory::LiveBlockCount() == liveBefore, "no block leaked");
  fuzz::Require(global_memory::MisuseCount() == misuseBefore, "no lock or free misused");
  return 0;
}
