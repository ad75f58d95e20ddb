// Very large 1-bit .bmp files written sparsely: the headers and the few set
// pixels are written, the rest of the rows is a hole the file system fills
// with zeros, so a 200-MB page costs no disk space and no time to make.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/win32/WinTypes.h"

struct SparsePixel {
  std::uint32_t x;
  std::uint32_t y;  // from the top of the picture
};

// A black picture (index 0 black, 1 white) with the given pixels white.
// Core (12-byte) header when `core`, else the 40-byte one. False on failure.
inline bool WriteSparseMonochromeFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                                      const std::vector<SparsePixel>& white, bool core = false) {
  const std::uint64_t stride = (std::uint64_t(width) + 31) / 32 * 4;
  const std::uint64_t headerSize = core ? 12 : 40;
  const std::uint64_t tableSize = core ? 6 : 8;
  const std::uint64_t bitsOffset = 14 + headerSize + tableSize;
  const std::uint64_t fileSize = bitsOffset + stride * height;

  std::vector<BYTE> head(bitsOffset, 0);
  auto put = [&head](std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) head[at + std::size_t(i)] = BYTE(value >> (8 * i));
  };
  head[0] = 'B';
  head[1] = 'M';
  put(2, fileSize, 4);  // wraps for files of 4 GiB and more, as the field does
  put(10, bitsOffset, 4);
  put(14, headerSize, 4);
  if (core) {
    put(18, width, 2);
    put(20, height, 2);
    put(22, 1, 2);
    put(24, 1, 2);
    put(26 + 3, 0xFFFFFF, 3);  // entry 1 white
  } else {
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 1, 2);
    put(54 + 4, 0xFFFFFF, 3);
  }

  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size()) &&
            ::ftruncate(fd, off_t(fileSize)) == 0;
  for (const SparsePixel& p : white) {
    if (!ok || p.x >= width || p.y >= height) {
      ok = false;
      break;
    }
    const std::uint64_t at = bitsOffset + std::uint64_t(height - 1 - p.y) * stride + p.x / 8;
    BYTE byte = 0;
    if (::pread(fd, &byte, 1, off_t(at)) < 0) ok = false;
    byte = BYTE(byte | (0x80 >> (p.x % 8)));
    ok = ok && ::pwrite(fd, &byte, 1, off_t(at)) == 1;
  }
  ok = ::close(fd) == 0 && ok;
  return ok;
}
