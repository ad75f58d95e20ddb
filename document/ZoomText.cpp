#include "document/ZoomText.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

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
    // from_chars leaves value alone then. A negative exponent, or no exponent
    // and no nonzero digit before the point, is the small kind.
    const char* q = p;
    bool nonzeroInteger = false;
    for (; q < result.ptr && *q >= '0' && *q <= '9'; ++q) nonzeroInteger |= *q != '0';
    while (q < result.ptr && *q != 'e' && *q != 'E') ++q;
    const bool hasExponent = q < result.ptr;
    const bool tiny = hasExponent ? q[1] == '-' : !nonzeroInteger;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (result.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}
