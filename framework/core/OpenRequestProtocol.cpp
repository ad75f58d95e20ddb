/*
 * Builds a request from a path and judges received bytes against the same layout; the parser keeps
 * no state between calls, so it needs everything received so far, from the first byte.
 */
#include "framework/core/OpenRequestProtocol.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kTag[] = {'O', 'P', 'E', 'N'};
constexpr std::size_t kTagSize = sizeof kTag;
constexpr std::size_t kHeaderSize = kTagSize + 4;
static_assert(kOpenRequestMaxBytes == kHeaderSize + kOpenRequestMaxPath);

}  // namespace

std::string EncodeOpenRequest(const CString& path) {
  std::string message(kTag, kTagSize);
  const auto n = std::uint32_t(path.GetLength());
  // Highest byte first: a length of 300 goes out as 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8) message += char((n >> shift) & 0xFF);
  message.append(path.GetString(), std::size_t(path.GetLength()));
  return message;
}

OpenRequestParse ParseOpenRequest(const char* bytes, std::size_t size, CString& path) {
  // As much of the tag as has come must be the tag's beginning.
  const std::size_t tagPart = size < kTagSize ? size : kTagSize;
  if (tagPart > 0 && std::memcmp(bytes, kTag, tagPart) != 0) return OpenRequestParse::Invalid;
  if (size < kHeaderSize) return OpenRequestParse::Incomplete;
  std::uint32_t n = 0;
  // The unsigned cast keeps bytes from 0x80 up from sign-extending over the bits already gathered.
  for (std::size_t i = 0; i < 4; ++i) n = (n << 8) | std::uint8_t(bytes[kTagSize + i]);
  // Checked before the path has arrived, so an impossible length is refused without waiting for
  // its bytes.
  if (n == 0 || n > kOpenRequestMaxPath) return OpenRequestParse::Invalid;
  if (size < kHeaderSize + n) return OpenRequestParse::Incomplete;
  if (size > kHeaderSize + n) return OpenRequestParse::Invalid;
  const char* name = bytes + kHeaderSize;
  if (name[0] != '/' || std::memchr(name, '\0', n) != nullptr) return OpenRequestParse::Invalid;
  // Set only here; every other result leaves the caller's path untouched.
  path = CString(std::string(name, n));
  return OpenRequestParse::Complete;
}
