// The zoom box's text: the leading number read from it, the factor 100 / v,
// and the reduction of a small fixed picture by that factor.
//
// Differential checks: the number read equals what strtod reads in the "C"
// locale for every text that starts with a plain decimal number (hexadecimal
// forms, "inf" and "nan" read as 0 by design and are left out), and the
// reduction equals the plain bit-by-bit loop byte for byte, whatever the factor.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHarness.h"
#include "tests/support/reference/LiteralReduction.h"
#include "document/GreyReduction.h"
#include "document/ZoomText.h"

namespace {

constexpr LONG kWidth = 127;
constexpr LONG kHeight = 45;
constexpr std::size_t kLongestText = 4096;

// 127 × 45, a fixed pseudo-random pattern, the pad bits of every row set:
// they must count for nothing.
HPACKEDDIB MakePicture() {
  const DWORD stride = (kWidth + 31) / 32 * 4;
  const std::size_t size = 40 + 8 + std::size_t(stride) * kHeight;
  HPACKEDDIB hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* p = static_cast<BYTE*>(GlobalLock(hDib));
  WriteField<DWORD>(p + 0, 40);
  WriteField<LONG>(p + 4, kWidth);
  WriteField<LONG>(p + 8, kHeight);
  WriteField<WORD>(p + 12, 1);
  WriteField<WORD>(p + 14, 1);
  std::memset(p + 44, 0xFF, 3);  // entry 1 white
  std::uint32_t state = 12345;
  for (std::size_t i = 48; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    p[i] = BYTE(state >> 16);
  }
  for (LONG y = 0; y < kHeight; ++y) {
    BYTE* row = p + 48 + std::size_t(y) * stride;
    row[kWidth / 8] |= BYTE(0xFF >> (kWidth % 8));
    for (DWORD i = kWidth / 8 + 1; i < stride; ++i) row[i] = 0xFF;
  }
  GlobalUnlock(hDib);
  static HPACKEDDIB kept = hDib;
  std::atexit([] { GlobalFree(kept); });
  return hDib;
}

enum class NumberForm { None, Hexadecimal, Decimal };

// How the text begins, after white space and a sign.
NumberForm LeadingForm(const char* text, bool* negative) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  *negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return NumberForm::Hexadecimal;
  if ((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9')) return NumberForm::Decimal;
  return NumberForm::None;
}

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLongestText) return 0;
  static const HPACKEDDIB hPicture = MakePicture();
  // The box's text ends at its first NUL, as a window text does.
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));

  const double v = ReadLeadingNumber(text.c_str());
  bool negative = false;
  double expected = 0.0;
  switch (LeadingForm(text.c_str(), &negative)) {
    case NumberForm::Decimal:
      expected = std::strtod(text.c_str(), nullptr);
      break;
    case NumberForm::Hexadecimal:  // the "0" in front of the x
      expected = negative ? -0.0 : 0.0;
      break;
    case NumberForm::None:
      expected = 0.0;
      break;
  }
  if (!SameDouble(v, expected)) {
    std::fprintf(stderr, "read %.17g, expected %.17g\n", v, expected);
    fuzz::Broken("the leading number differs from strtod's");
  }
  const double f = 100.0 / v;

  const std::size_t liveBefore = global_memory::LiveBlockCount();
  {
    fuzz::Doc doc;
    doc.AdoptSource(DuplicateGlobalBlock(hPicture));
    fuzz::Require(doc.Source() != NULL, "picture copied");
    doc.ReduceImage(f);
    if (!(f >= 1.0)) {
      fuzz::Require(doc.Reduced() == NULL, "a factor below 1 or not a number changes nothing");
    } else {
      fuzz::Require(doc.Reduced() != NULL, "a factor of 1 or more gives a reduction");
      GreyReductionLayout layout;
      fuzz::Require(PlanGreyReduction(kWidth, kHeight, f, &layout), "the reduction can be laid out");
      fuzz::Require(GlobalSize(doc.Reduced()) == layout.blockBytes, "reduction block size");
      std::vector<BYTE> expected(layout.blockBytes, 0);
      auto* source = static_cast<const BYTE*>(GlobalLock(doc.Source()));
      BuildGreyReductionLiteral(source, source + 48, kWidth, kHeight, (kWidth + 31) / 32 * 4, f, layout,
                                expected.data());
      GlobalUnlock(doc.Source());
      auto* reduced = static_cast<const BYTE*>(GlobalLock(doc.Reduced()));
      if (std::memcmp(reduced, expected.data(), layout.blockBytes) != 0) {
        std::fprintf(stderr, "factor %.17g\n", f);
        fuzz::Broken("the reduction differs from the plain loop");
      }
      GlobalUnlock(doc.Reduced());
    }
    fuzz::PaintBothCorners(doc.GetDisplayDib());
  }
  fuzz::Require(global_memory::LiveBlockCount() == liveBefore, "no block leaked");
  return 0;
}
