/*
 * Copies and clears blocks with SSE2 streaming stores, or with plain memcpy and memset where SSE2
 * is absent. Both first bring the target to an aligned address, then stream 64 bytes a round and
 * finish the tail. Neither fences, so that is left to the caller.
 */
#include "framework/win32/StreamingStores.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace streaming {

void CopyBytes(void* toBlock, const void* fromBytes, std::size_t n) {
  auto* to = static_cast<unsigned char*>(toBlock);
  const auto* from = static_cast<const unsigned char*>(fromBytes);
#ifdef __SSE2__
  auto words = [&](std::size_t i, std::size_t end) {
    for (; i + 4 <= end; i += 4) {
      int word;
      // The source may have any alignment, hence memcpy here and unaligned loads below.
      std::memcpy(&word, from + i, 4);
      _mm_stream_si32(reinterpret_cast<int*>(to + i), word);
    }
    return i;
  };
  const auto address = reinterpret_cast<std::uintptr_t>(to);
  // An address ending in binary 01 gives 3 bytes; the outer mask turns 4 into 0 for an aligned
  // one.
  const std::size_t bytes = std::min(n, (4 - (address & 3)) & 3);
  std::memcpy(to, from, bytes);
  // Store16 needs a 16-byte boundary: from 4 past one, three words cover the 12 bytes left.
  std::size_t i = words(bytes, std::min(n, bytes + ((16 - ((address + bytes) & 15)) & 15)));
  for (; i + 64 <= n; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
    Store16(to + i, a);
    Store16(to + i + 16, b);
    Store16(to + i + 32, c);
    Store16(to + i + 48, d);
  }
  for (; i + 16 <= n; i += 16) Store16(to + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  i = words(i, n);
  std::memcpy(to + i, from + i, n - i);
#else
  std::memcpy(to, from, n);
#endif
}

void ZeroBytes(void* toBlock, std::size_t n) {
  auto* to = static_cast<unsigned char*>(toBlock);
#ifdef __SSE2__
  // At 16 past a line boundary this is 48, or n if the block ends sooner.
  const std::size_t head = std::min(n, (64 - (reinterpret_cast<std::uintptr_t>(to) & 63)) & 63);
  std::memset(to, 0, head);
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = head;
  for (; i + 64 <= n; i += 64) {
    Store16(to + i, zero);
    Store16(to + i + 16, zero);
    Store16(to + i + 32, zero);
    Store16(to + i + 48, zero);
  }
  std::memset(to + i, 0, n - i);
#else
  std::memset(to, 0, n);
#endif
}

}  // namespace streaming
