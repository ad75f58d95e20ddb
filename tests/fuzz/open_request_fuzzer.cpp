// The open request as the running window reads it: the bytes of a start, cut
// into pieces as they may arrive, parsed after each piece the way the window
// parses what it has so far.
//
// The first byte of the input picks the cuts; the rest is what the start sent.
// Each piece is parsed in a buffer of exactly the size that has come, so that a
// read past it is a sanitizer report. Checks against a plain model of the form
// ("OPEN", 4-byte big-endian length n with 0 < n <= 4095, n bytes of an
// absolute path without NUL, nothing after): the verdict at every length, the
// path byte for byte, and that the path encodes back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/OpenRequestProtocol.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

// What the bytes so far are, by the form alone.
OpenRequestParse Model(const std::string& bytes) {
  static const std::string kTag = "OPEN";
  const std::size_t tagPart = std::min(bytes.size(), kTag.size());
  if (bytes.compare(0, tagPart, kTag, 0, tagPart) != 0) return OpenRequestParse::Invalid;
  if (bytes.size() < 8) return OpenRequestParse::Incomplete;
  std::uint64_t n = 0;
  for (std::size_t i = 4; i < 8; ++i) n = n * 256 + std::uint8_t(bytes[i]);
  if (n == 0 || n > kOpenRequestMaxPath) return OpenRequestParse::Invalid;
  if (bytes.size() < 8 + n) return OpenRequestParse::Incomplete;
  if (bytes.size() > 8 + n) return OpenRequestParse::Invalid;
  const std::string path = bytes.substr(8);
  if (path[0] != '/' || path.find('\0') != std::string::npos) return OpenRequestParse::Invalid;
  return OpenRequestParse::Complete;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned cuts = data[0];
  const std::string sent(reinterpret_cast<const char*>(data + 1), size - 1);

  // Pieces of 1 to 16 bytes, their sizes drawn from the first byte.
  std::string arrived;
  std::uint32_t state = cuts * 2654435761u + 1;
  std::size_t at = 0;
  while (at < sent.size()) {
    state = state * 1103515245u + 12345u;
    const std::size_t piece = std::min<std::size_t>(sent.size() - at, 1 + (state >> 16) % 16);
    arrived.append(sent, at, piece);
    at += piece;
    std::vector<char> exact(arrived.begin(), arrived.end());
    CString path("untouched");
    const OpenRequestParse verdict = ParseOpenRequest(exact.data(), exact.size(), path);
    if (verdict != Model(arrived)) Broken("the verdict differs from the form's");
    if (verdict == OpenRequestParse::Complete) {
      if (path.str() != arrived.substr(8)) Broken("the path is not the bytes sent");
      if (EncodeOpenRequest(path) != arrived) Broken("the path does not encode back to the request");
    } else if (path.str() != "untouched") {
      Broken("a request not taken changed the path");
    }
  }
  return 0;
}
