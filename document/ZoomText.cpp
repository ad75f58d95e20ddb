#include "document/ZoomText.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

// The power of ten of the first nonzero digit of the decimal number in
// [first, last) (digits, an optional fraction, an optional exponent), plus one:
// 1 for "5", 3 for "123.4", 0 for "0.5", -2 for "0.005", 4 for "1.5e3".
// Saturates far beyond what a double can hold.
long long DecimalMagnitude(const char* first, const char* last) {
  const char* q = first;
  long long magnitude = 0;
  bool seenNonzero = false;
  for (; q < last && *q >= '0' && *q <= '9'; ++q) {
    seenNonzero |= *q != '0';
    if (seenNonzero) ++magnitude;
  }
  if (q < last && *q == '.') {
    for (++q; q < last && *q >= '0' && *q <= '9'; ++q) {
      if (seenNonzero) continue;
      if (*q != '0') seenNonzero = true;
      else --magnitude;
    }
  }
  if (q < last && (*q == 'e' || *q == 'E')) {
    ++q;
    bool negativeExponent = false;
    if (q < last && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
    long long exponent = 0;
    for (; q < last && *q >= '0' && *q <= '9'; ++q) {
      if (exponent < 1000000000LL) exponent = exponent * 10 + (*q - '0');
    }
    magnitude += negativeExponent ? -exponent : exponent;
  }
  return magnitude;
}

}  // namespace

double ReadLeadingNumber(const char* text) {
  if (!text) return 0.0;
  const char* p = text;
  // The white space of the "C" locale's isspace.
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // from_chars reads no sign of its own here and no "inf" or "nan": only a digit
  // or a point may start the number.
  const bool startsNumber = (*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9');
  if (!startsNumber) return 0.0;
  double value = 0.0;
  const char* end = p + std::strlen(p);
  const auto result = std::from_chars(p, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Like strtod: too large a magnitude reads as infinity, too small as 0;
    // from_chars leaves value alone then. The number's decimal magnitude —
    // where its first nonzero digit stands, moved by the exponent — tells
    // which: out of range is either far above 1 or far below it.
    value = DecimalMagnitude(p, result.ptr) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}
