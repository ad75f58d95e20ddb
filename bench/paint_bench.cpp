// The view's paint: DrawPackedDib of the whole picture, one to one, onto a surface
// device context covering a 1920 x 1080 repaint, for a 1-bit and an 8-bit picture,
// each as a 640 x 480 picture and as a 600-dpi A4 page (4960 x 7016) clipped to
// the area; beside it a memcpy of the surface's bytes as the yardstick. The 8-bit
// pictures carry the grey ramp of the document's reduction; one more carries an
// arbitrary colour table.
//
// Items are surface pixels written, so items per second compare the small picture
// (640 x 480 pixels land) with the page (the whole 1920 x 1080 area).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "framework/win32/Gdi.h"
#include "framework/win32/GlobalMemory.h"
#include "toolkit/PackedDib.h"

namespace {

constexpr int kAreaWidth = 1920;
constexpr int kAreaHeight = 1080;

// A movable block with a 40-byte header, a full colour table (the grey ramp, or
// colours of no pattern) and random pixels.
HGLOBAL MakePicture(LONG width, LONG height, WORD bitCount, bool grey) {
  const std::size_t colours = std::size_t(1) << bitCount;
  const std::size_t stride = ((std::size_t(width) * bitCount + 31) / 32) * 4;
  const std::size_t offset = sizeof(BITMAPINFOHEADER) + 4 * colours;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, offset + stride * std::size_t(height));
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  WriteField<DWORD>(p, sizeof(BITMAPINFOHEADER));
  WriteField<LONG>(p + 4, width);
  WriteField<LONG>(p + 8, height);
  WriteField<WORD>(p + 12, 1);
  WriteField<WORD>(p + 14, bitCount);
  std::mt19937_64 random(42);
  for (std::size_t i = 0; i < colours; ++i) {
    const BYTE level = BYTE(i * 255 / (colours - 1));
    const BYTE entry[4] = {level, level, level, 0};
    std::memcpy(p + sizeof(BITMAPINFOHEADER) + 4 * i, entry, 4);
    if (!grey) WriteField<DWORD>(p + sizeof(BITMAPINFOHEADER) + 4 * i, DWORD(random()) & 0xFFFFFF);
  }
  auto* bits = reinterpret_cast<std::uint64_t*>(p + offset);
  for (std::size_t i = 0; i < stride * std::size_t(height) / 8; ++i) bits[i] = random();
  GlobalUnlock(block);
  return block;
}

// The surface the Qt layer hands over: 32-bit pixels, touched once beforehand so
// that no page fault is measured.
std::vector<std::uint32_t>& Surface() {
  static std::vector<std::uint32_t> pixels(std::size_t(kAreaWidth) * kAreaHeight, 0xFFC0C0C0u);
  return pixels;
}

void Paint(benchmark::State& state, LONG width, LONG height, WORD bitCount, bool grey = true) {
  HGLOBAL picture = MakePicture(width, height, bitCount, grey);
  std::vector<std::uint32_t>& pixels = Surface();
  const RECT area = {0, 0, kAreaWidth, kAreaHeight};
  RECT whole = {0, 0, width, height};
  for (auto _ : state) {
    // One device context per paint, as the view makes them.
    HDC hdc = CreateSurfaceDC(pixels.data(), kAreaWidth, kAreaHeight, kAreaWidth * 4, {0, 0}, area);
    benchmark::DoNotOptimize(DrawPackedDib(hdc, &whole, picture, &whole, nullptr));
    DeleteSurfaceDC(hdc);
    benchmark::ClobberMemory();
  }
  const std::int64_t painted =
      std::int64_t(std::min(width, LONG(kAreaWidth))) * std::min(height, LONG(kAreaHeight));
  state.SetItemsProcessed(state.iterations() * painted);
  state.SetBytesProcessed(state.iterations() * painted * 4);
  GlobalFree(picture);
}

void Copy(benchmark::State& state, int width, int height) {
  const std::size_t bytes = std::size_t(width) * height * 4;
  std::vector<std::uint32_t>& destination = Surface();
  static std::vector<std::uint32_t> source(destination.size(), 0xFF808080u);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(width) * height);
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}

void BM_Memcpy_1920x1080(benchmark::State& state) { Copy(state, kAreaWidth, kAreaHeight); }
void BM_Memcpy_640x480(benchmark::State& state) { Copy(state, 640, 480); }
void BM_Paint1Bit_640x480(benchmark::State& state) { Paint(state, 640, 480, 1); }
void BM_Paint1Bit_4960x7016(benchmark::State& state) { Paint(state, 4960, 7016, 1); }
void BM_Paint8Bit_640x480(benchmark::State& state) { Paint(state, 640, 480, 8); }
void BM_Paint8Bit_4960x7016(benchmark::State& state) { Paint(state, 4960, 7016, 8); }
// Not a picture the view is given (the reduction is always grey): the table
// look-up path.
void BM_Paint8BitColour_4960x7016(benchmark::State& state) { Paint(state, 4960, 7016, 8, false); }

BENCHMARK(BM_Memcpy_1920x1080)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy_640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint1Bit_640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint1Bit_4960x7016)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint8Bit_640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint8Bit_4960x7016)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint8BitColour_4960x7016)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
