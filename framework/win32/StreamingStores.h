// Streaming stores: bytes that go to memory past the caches, for blocks far
// larger than the last-level cache whose lines nobody reads back soon (a huge
// reduction, a cleared block, a full-window copy that the window system takes
// next). An ordinary store first reads its line into the cache, which doubles
// the traffic of a write-only fill and pushes out lines worth keeping.
//
// Streaming stores are weakly ordered: the thread that made them fences
// (Fence) before another thread may rely on the bytes. And an ordinary store
// into a line that streaming stores are filling waits until that line has
// gone to memory and come back, so code that streams a range streams all of
// it where it can.
#pragma once

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace streaming {

// Copies n bytes from `from` to `to`, writing no byte outside to … to + n − 1:
// 16 bytes at a time from the first 16-byte boundary of `to`, 4 at a time
// before and after those. Only bytes off a 4-byte boundary of `to` take
// ordinary stores, so a range that starts and ends on one takes none.
void CopyBytes(void* to, const void* from, std::size_t n);
// Sets n bytes at `to` to zero, the whole 64-byte lines among them with
// streaming stores and the bytes before and after those with ordinary ones.
void ZeroBytes(void* to, std::size_t n);

// Makes this thread's streaming stores visible to the other threads.
inline void Fence() {
#ifdef __SSE2__
  _mm_sfence();
#endif
}

#ifdef __SSE2__
// Sixteen bytes to a 16-byte aligned address.
inline void Store16(void* to, __m128i bytes) { _mm_stream_si128(static_cast<__m128i*>(to), bytes); }
#endif

}  // namespace streaming
