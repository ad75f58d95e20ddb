// Streaming copies and clears write exactly the bytes asked for, wherever
// the range starts and ends relative to the 4-, 16- and 64-byte units they
// work in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/win32/StreamingStores.h"

namespace {

TEST(StreamingStores, CopyAndZeroWriteExactlyTheBytesAskedForAtAnyAlignment) {
  std::vector<unsigned char> from(300);
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<unsigned char>(i * 7 + 1);
  for (bool zero : {false, true})
    for (std::size_t offset = 0; offset < 70; ++offset)
      for (std::size_t n : {0, 1, 3, 4, 5, 15, 16, 17, 20, 63, 64, 65, 100, 127, 128, 129, 255}) {
        SCOPED_TRACE(std::string(zero ? "zero" : "copy") + ", offset " + std::to_string(offset) + ", " +
                     std::to_string(n) + " bytes");
        alignas(64) unsigned char to[400];
        std::fill(std::begin(to), std::end(to), static_cast<unsigned char>(0xEE));
        if (zero) {
          streaming::ZeroBytes(to + offset, n);
        } else {
          streaming::CopyBytes(to + offset, from.data(), n);
        }
        streaming::Fence();
        for (std::size_t i = 0; i < sizeof to; ++i) {
          const bool inside = i >= offset && i < offset + n;
          const unsigned char expected = !inside ? 0xEE : zero ? 0 : from[i - offset];
          ASSERT_EQ(to[i], expected) << "byte " << i;
        }
      }
}

}  // namespace
