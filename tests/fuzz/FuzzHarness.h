// Pieces the fuzz targets share: a document whose fields the harness can see,
// a hard stop for a broken invariant, a scratch file, and a paint into a small
// pixel surface the way the view paints.
//
// A broken invariant aborts, so libFuzzer records the input as a crash just as
// it does for a sanitizer report.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/VistrelDoc.h"
#include "framework/core/App.h"
#include "framework/core/Testing.h"
#include "framework/win32/Gdi.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "tests/support/DocumentDouble.h"
#include "tests/support/ZoomTexts.h"
#include "toolkit/PackedDib.h"

namespace fuzz {

[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}
inline void Require(bool condition, const char* what) {
  if (!condition) Broken(what);
}

using Doc = ::DocumentDouble;

// Message boxes are answered at once and counted.
inline unsigned& MessageCount() {
  static unsigned count = 0;
  return count;
}
inline void AnswerMessageBoxes() {
  framework_testing::SetMessageBoxHandler([](const CString&, UINT) {
    ++MessageCount();
    return IDOK;
  });
}

// One file per process in a private folder, in memory where the system
// offers it (/dev/shm), so that each input costs no disk traffic.
inline const std::string& ScratchFilePath() {
  static const std::string path = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    if (const char* tmp = std::getenv("VISTREL_FUZZ_TMPDIR"); tmp && *tmp) base = tmp;
    std::string pattern = base + "/vistrel-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) Broken("cannot make a scratch folder");
    const std::string folder = pattern;
    // Removed at exit; the folder too.
    static const std::string file = folder + "/input.bmp";
    static const std::string dir = folder;
    std::atexit([] {
      unlink(file.c_str());
      rmdir(dir.c_str());
    });
    return file;
  }();
  return path;
}

inline void WriteScratchFile(const std::uint8_t* data, std::size_t size) {
  const std::string& path = ScratchFilePath();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Broken("cannot write the scratch file");
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) Broken("cannot write the scratch file");
    written += std::size_t(n);
  }
  close(fd);
}

// The colour the view should show for pixel (x, y), counted from the top left,
// of a 40-byte-header block of 1 or 8 bits whose table holds the index:
// 0xFFRRGGBB as a surface pixel holds it. False for any other block.
inline bool ExpectedPixel(HPACKEDDIB hDib, LONG x, LONG y, std::uint32_t* colour) {
  const std::size_t size = GlobalSize(hDib);
  ScopedGlobalLock lock(hDib);
  if (!lock) return false;
  const auto* lpDib = lock.As<const BYTE>();
  bool known = false;
  BITMAPINFOHEADER info;
  if (size >= sizeof info) {
    std::memcpy(&info, lpDib, sizeof info);
    const WORD count = PackedDibColorCount(reinterpret_cast<LPSTR>(const_cast<BYTE*>(lpDib)));
    if (info.biSize == 40 && (info.biBitCount == 1 || info.biBitCount == 8) && info.biCompression == BI_RGB &&
        x >= 0 && y >= 0 && x < info.biWidth && y < info.biHeight) {
      const std::uint64_t stride = (std::uint64_t(info.biWidth) * info.biBitCount + 31) / 32 * 4;
      const std::uint64_t at = 40 + 4 * std::uint64_t(count) +
                               std::uint64_t(info.biHeight - 1 - y) * stride + std::uint64_t(x) * info.biBitCount / 8;
      if (at < size) {
        const unsigned index = info.biBitCount == 1 ? (lpDib[at] >> (7 - x % 8)) & 1 : lpDib[at];
        if (index < count && 40 + 4 * std::size_t(index) + 3 <= size) {
          const BYTE* entry = lpDib + 40 + 4 * index;  // blue, green, red
          *colour = 0xFF000000u | std::uint32_t(entry[2]) << 16 | std::uint32_t(entry[1]) << 8 | entry[0];
          known = true;
        }
      }
    }
  }
  return known;
}

// Paints a block one to one at the top left of the device, as the view does,
// into a 64 x 64 surface that covers the device area from `origin`. Every
// surface pixel is either the erased background or a pixel with full alpha,
// and for a 1- or 8-bit block the surface's first and last picture pixels
// show the colours the block gives them (when checkColours: the device refuses
// a copy in which any pixel names an entry beyond the table, so this holds only
// for blocks whose every index is in their table).
inline int PaintLikeTheView(HPACKEDDIB hDib, POINT origin, bool checkColours) {
  constexpr int kSide = 64;
  constexpr std::uint32_t kBackground = 0xFFF0F0F1;
  std::vector<std::uint32_t> pixels(kSide * kSide, kBackground);
  const RECT clip = {origin.x, origin.y, origin.x + kSide, origin.y + kSide};
  HDC hdc = CreateSurfaceDC(pixels.data(), kSide, kSide, kSide * 4, origin, clip);
  Require(hdc != NULL, "surface device context");
  int result = 0;
  LONG width = 0, height = 0;
  bool locked;
  {
    ScopedGlobalLock lock(hDib);
    locked = bool(lock);
    if (locked) {
      width = LONG(PackedDibWidth(lock.As<char>()));
      height = LONG(PackedDibHeight(lock.As<char>()));
    }
  }
  if (locked) {
    RECT rcDib = {0, 0, width, height};
    result = DrawPackedDib(hdc, &rcDib, hDib, &rcDib, nullptr);
  }
  DeleteSurfaceDC(hdc);
  for (std::uint32_t pixel : pixels) Require((pixel >> 24) == 0xFF, "surface pixel without alpha");
  // The picture pixels at the surface's corners (those the picture covers).
  const LONG corners[2][2] = {{origin.x, origin.y},
                              {std::min<LONG>(origin.x + kSide, width) - 1, std::min<LONG>(origin.y + kSide, height) - 1}};
  for (const auto& corner : corners) {
    std::uint32_t expected;
    if (checkColours && ExpectedPixel(hDib, corner[0], corner[1], &expected)) {
      const std::uint32_t shown = pixels[std::size_t(corner[1] - origin.y) * kSide + std::size_t(corner[0] - origin.x)];
      if (shown != expected) {
        std::fprintf(stderr, "pixel (%d, %d) of a %d x %d picture shows %08x, not %08x\n", int(corner[0]),
                     int(corner[1]), int(width), int(height), shown, expected);
        Broken("the paint does not show the picture");
      }
    }
  }
  return result;
}

// The top-left corner and the far corner of a picture of that size.
inline void PaintBothCorners(HPACKEDDIB hDib, bool checkColours = true) {
  PaintLikeTheView(hDib, POINT{0, 0}, checkColours);
  LONG width = 0, height = 0;
  {
    ScopedGlobalLock lock(hDib);
    if (lock) {
      width = LONG(PackedDibWidth(lock.As<char>()));
      height = LONG(PackedDibHeight(lock.As<char>()));
    }
  }
  if (width > 64 || height > 64) {
    PaintLikeTheView(hDib, POINT{width > 64 ? width - 64 : 0, height > 64 ? height - 64 : 0}, checkColours);
  }
}

}  // namespace fuzz
