// Device contexts over surfaces, stretching modes, palettes and the call recorder.
// The bitmap copies are in GdiDibCopy.cpp.
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/win32/Gdi.h"
#include "framework/win32/GdiDevice.h"

// What an HPALETTE points at. It has at least one entry, as CreatePalette refuses an empty record
// and the default palette has two.
struct HPALETTE__ {
  std::vector<PALETTEENTRY> entries;
};

namespace {

// Handles are checked against the live objects, so that a stale or foreign handle
// gives the failure value instead of reaching freed memory.
struct Objects {
  // Guards both sets and the palette selection that SelectPalette and DeleteObject change. It is
  // not recursive: code holding it must not call FindDeviceContext, and recorders run after it is
  // released so that they can call back into these functions.
  std::mutex mutex;
  std::unordered_set<HDC__*> deviceContexts;
  std::unordered_set<HPALETTE__*> palettes;
};

// Never destroyed: palettes owned by static objects are freed during static
// destruction.
Objects& TheObjects() {
  static auto* objects = new Objects;
  return *objects;
}

// The palette a new device context has selected: black and white. It belongs to
// no caller and is never freed.
HPALETTE__* DefaultPalette() {
  // Not entered in the palettes set, so IsPalette and DeleteObject compare against it separately
  // and LivePaletteCount leaves it out.
  static auto* palette = new HPALETTE__{{{0, 0, 0, 0}, {255, 255, 255, 0}}};
  return palette;
}

// The caller holds objects.mutex. The handle is only compared, never followed, so any value may be
// passed.
bool IsPalette(Objects& objects, HPALETTE hpal) {
  return hpal == DefaultPalette() || objects.palettes.count(hpal) != 0;
}

// Starts empty, which means no recording. Like the objects it is never destroyed, because
// DeleteObject still consults it when static palettes are freed at exit.
gdi_testing::CallRecorder& TheRecorder() {
  static auto* recorder = new gdi_testing::CallRecorder;
  return *recorder;
}

// For calls whose arguments are integers and at most one object. Callers ask Recording() first, so
// that the vector is not built for nothing.
void RecordCall(gdi_testing::Call call, HDC hdc, std::vector<std::int64_t> values,
                HGDIOBJ object, std::int64_t result) {
  gdi_testing::RecordedCall recorded;
  recorded.call = call;
  recorded.hdc = hdc;
  recorded.values = std::move(values);
  recorded.object = object;
  recorded.result = result;
  gdi_internal::Record(recorded);
}

}  // namespace

namespace gdi_internal {

// Turns a handle into its object, or null if it is not live. The lock ends with this call, so the
// context must not be deleted elsewhere while the caller still uses the pointer.
HDC__* FindDeviceContext(HDC hdc) {
  if (hdc == NULL) return nullptr;
  Objects& objects = TheObjects();
  std::lock_guard<std::mutex> lock(objects.mutex);
  return objects.deviceContexts.count(hdc) != 0 ? hdc : nullptr;
}

// Notes an area a copy has written, cut to the writable rectangle: with columns 0 to 100 writable,
// -10 to 20 is kept as 0 to 20. FillUnwrittenSurface relies on this cut, since it takes its rows
// straight from the noted areas.
void NoteWritten(HDC__& dc, const DeviceArea& area) {
  const DeviceArea kept{std::max(area.left, dc.writeLeft), std::max(area.top, dc.writeTop),
                        std::min(area.right, dc.writeRight), std::min(area.bottom, dc.writeBottom)};
  if (kept.left >= kept.right || kept.top >= kept.bottom) return;
  try {
    dc.written.push_back(kept);
  } catch (const std::bad_alloc&) {
    // Not noted, the area is filled over later: the paint shows less of the
    // picture, never anything outside the surface.
  }
}

bool Recording() { return static_cast<bool>(TheRecorder()); }

void Record(const gdi_testing::RecordedCall& call) {
  // A copy, so that a recorder may replace itself while it runs.
  gdi_testing::CallRecorder recorder = TheRecorder();
  if (recorder) recorder(call);
}

}  // namespace gdi_internal

HDC CreateSurfaceDC(std::uint32_t* pixels, int width, int height, int strideBytes, POINT origin,
                    RECT clip) {
  if (width < 0 || height < 0 || strideBytes < 0 || strideBytes % 4 != 0) return NULL;
  // Compared in 64 bits, because width * 4 can exceed an int.
  if (std::int64_t(strideBytes) < std::int64_t(width) * 4) return NULL;
  if (pixels == nullptr && width > 0 && height > 0) return NULL;
  const std::int64_t right = std::int64_t(origin.x) + width;
  const std::int64_t bottom = std::int64_t(origin.y) + height;
  constexpr std::int64_t kMax = std::numeric_limits<LONG>::max();
  // Keeps every device coordinate of the surface within a LONG: origin.x 2147483647 with width 1
  // ends at 2147483648 and is refused.
  if (right > kMax || bottom > kMax) return NULL;

  auto* dc = new HDC__{};
  dc->pixels = pixels;
  dc->strideBytes = strideBytes;
  dc->origin = origin;
  // The writable rectangle is the overlap of surface and clip. An origin of 10, a width of 100 and
  // a clip from 0 to 50 leave columns 10 to 49, with the right edge exclusive.
  dc->writeLeft = std::max<std::int64_t>(origin.x, clip.left);
  dc->writeTop = std::max<std::int64_t>(origin.y, clip.top);
  dc->writeRight = std::min<std::int64_t>(right, clip.right);
  dc->writeBottom = std::min<std::int64_t>(bottom, clip.bottom);
  // An empty or inverted clip leaves nothing writable.
  if (dc->writeRight < dc->writeLeft) dc->writeRight = dc->writeLeft;
  // Equal edges make every later overlap and row loop come out empty.
  if (dc->writeBottom < dc->writeTop) dc->writeBottom = dc->writeTop;
  dc->stretchMode = BLACKONWHITE;
  dc->palette = DefaultPalette();
  dc->written.reserve(4);  // a paint draws one picture, seldom more

  Objects& objects = TheObjects();
  std::lock_guard<std::mutex> lock(objects.mutex);
  // Registered last, when all fields are set; from here on the handle is accepted.
  objects.deviceContexts.insert(dc);
  return dc;
}

// Works from the areas in dc->written, not from pixel values. With none noted it fills the whole
// writable rectangle. The fill itself is not noted, so a second call fills the same gaps again.
BOOL FillUnwrittenSurface(HDC hdc, std::uint32_t pixel) {
  HDC__* dc = gdi_internal::FindDeviceContext(hdc);
  if (dc == nullptr) return FALSE;
  const std::vector<DeviceArea>& written = dc->written;
  // Bands of rows between the top and bottom edges of the written areas: in a
  // band every area covers all rows or none, so one list of gaps serves it.
  std::vector<std::int64_t> edges{dc->writeTop, dc->writeBottom};
  for (const DeviceArea& area : written) {
    edges.push_back(area.top);
    edges.push_back(area.bottom);
  }
  std::sort(edges.begin(), edges.end());
  // Duplicates would only make bands without rows. An empty writable height leaves a single edge
  // and so no band.
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  // True when all four bytes are equal: 0xFFFFFFFF passes, while 0xFFF0F0F0 fails because 0xF0
  // repeated gives 0xF0F0F0F0.
  const bool uniformBytes = pixel == (pixel & 0xFF) * 0x01010101u;
  std::vector<std::pair<std::int64_t, std::int64_t>> covered;
  std::vector<std::pair<std::int64_t, std::int64_t>> gaps;
  for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
    const std::int64_t top = edges[band];
    const std::int64_t bottom = edges[band + 1];
    covered.clear();
    for (const DeviceArea& area : written) {
      if (area.top <= top && area.bottom >= bottom) covered.emplace_back(area.left, area.right);
    }
    std::sort(covered.begin(), covered.end());
    gaps.clear();
    // Sweeps from left to right, with x the first column not yet known to be covered. With columns
    // 0 to 100 writable and areas 10 to 40 and 30 to 60, the gaps are 0 to 10 and 60 to 100.
    std::int64_t x = dc->writeLeft;
    for (const auto& [left, right] : covered) {
      if (left > x) gaps.emplace_back(x, left);
      // The maximum matters when one area lies inside another: after 10 to 60, an area 20 to 30
      // must not pull x back to 30.
      x = std::max(x, right);
    }
    if (x < dc->writeRight) gaps.emplace_back(x, dc->writeRight);
    for (std::int64_t y = top; y < bottom; ++y) {
      // The stride counts bytes, so the row is found through a byte pointer; subtracting the
      // origin turns device coordinates into surface ones.
      auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<BYTE*>(dc->pixels) +
                                                   (y - dc->origin.y) * dc->strideBytes);
      for (const auto& [left, right] : gaps) {
        std::uint32_t* from = row + (left - dc->origin.x);
        const std::size_t count = std::size_t(right - left);
        // A pixel of four equal bytes (white, black) is a byte fill, which
        // the C library does fastest.
        if (uniformBytes) {
          std::memset(from, int(pixel & 0xFF), count * 4);
        } else {
          std::fill(from, from + count, pixel);
        }
      }
    }
  }
  return TRUE;
}

// Frees the context alone; the pixels and a selected palette stay with their owners. The handle
// leaves the set under the same lock, so a second delete finds nothing and returns FALSE.
BOOL DeleteSurfaceDC(HDC hdc) {
  Objects& objects = TheObjects();
  std::lock_guard<std::mutex> lock(objects.mutex);
  if (hdc == NULL || objects.deviceContexts.erase(hdc) == 0) return FALSE;
  delete hdc;
  return TRUE;
}

// On a new context, setting COLORONCOLOR returns 1 and then HALFTONE returns 3. A refused call
// changes nothing, returns 0 and is still recorded.
int SetStretchBltMode(HDC hdc, int mode) {
  int previous = 0;
  HDC__* dc = gdi_internal::FindDeviceContext(hdc);
  if (dc != nullptr && mode >= BLACKONWHITE && mode <= HALFTONE) {
    previous = dc->stretchMode;
    dc->stretchMode = mode;
  }
  if (gdi_internal::Recording()) {
    RecordCall(gdi_testing::Call::SetStretchBltMode, hdc, {mode}, nullptr, previous);
  }
  return previous;
}

int GetStretchBltMode(HDC hdc) {
  HDC__* dc = gdi_internal::FindDeviceContext(hdc);
  return dc != nullptr ? dc->stretchMode : 0;
}

// Copies the entries, so the caller may free the record afterwards. The record must really hold
// palNumEntries entries, as the count is taken at its word. A refused record is reported to the
// recorder with result 0.
HPALETTE CreatePalette(const LOGPALETTE* lplgpl) {
  HPALETTE__* palette = nullptr;
  if (lplgpl != nullptr && lplgpl->palVersion == 0x300 && lplgpl->palNumEntries > 0) {
    // The record is variable-length: palNumEntries entries follow its head.
    const auto* first = reinterpret_cast<const PALETTEENTRY*>(
        reinterpret_cast<const BYTE*>(lplgpl) + offsetof(LOGPALETTE, palPalEntry));
    palette = new HPALETTE__{std::vector<PALETTEENTRY>(first, first + lplgpl->palNumEntries)};
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    objects.palettes.insert(palette);
  }
  if (gdi_internal::Recording()) {
    gdi_testing::RecordedCall recorded;
    recorded.call = gdi_testing::Call::CreatePalette;
    recorded.logPalette = lplgpl;
    recorded.result = reinterpret_cast<std::intptr_t>(palette);
    gdi_internal::Record(recorded);
  }
  return palette;
}

UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, PALETTEENTRY* entries) {
  Objects& objects = TheObjects();
  std::lock_guard<std::mutex> lock(objects.mutex);
  if (hpal == NULL || !IsPalette(objects, hpal)) return 0;
  const std::size_t size = hpal->entries.size();
  // Comes before the check of start, so asking for the size works with any start.
  if (entries == nullptr) return UINT(size);
  if (start >= size) return 0;
  // With 256 entries, start 250 and count 10, six are copied. The subtraction cannot wrap because
  // start is below size here.
  const std::size_t copied = std::min<std::size_t>(count, size - start);
  std::copy_n(hpal->entries.begin() + start, copied, entries);
  return UINT(copied);
}

// Both handles are checked before anything changes, so a bad one leaves the selection alone.
// Selecting passes no ownership: the caller still has to delete the palette.
HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL bForceBackground) {
  HPALETTE previous = NULL;
  {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    // Looks in the set directly because FindDeviceContext would take the mutex already held here.
    if (hdc != NULL && objects.deviceContexts.count(hdc) != 0 && hpal != NULL &&
        IsPalette(objects, hpal)) {
      previous = hdc->palette;
      hdc->palette = hpal;
    }
  }
  if (gdi_internal::Recording()) {
    RecordCall(gdi_testing::Call::SelectPalette, hdc, {bForceBackground}, hpal,
               reinterpret_cast<std::intptr_t>(previous));
  }
  return previous;
}

HPALETTE GetCurrentPalette(HDC hdc) {
  HDC__* dc = gdi_internal::FindDeviceContext(hdc);
  return dc != nullptr ? dc->palette : NULL;
}

BOOL DeleteObject(HGDIOBJ hObject) {
  BOOL result = FALSE;
  {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    // The cast pointer is only compared until the palettes set confirms it; any other object gives
    // FALSE.
    auto* palette = static_cast<HPALETTE__*>(hObject);
    if (palette != nullptr && palette == DefaultPalette()) {
      result = TRUE;
    } else if (palette != nullptr && objects.palettes.erase(palette) != 0) {
      // Done before the delete, so that no context is left with a freed palette for
      // GetCurrentPalette or SelectPalette to return.
      for (HDC__* dc : objects.deviceContexts) {
        if (dc->palette == palette) dc->palette = DefaultPalette();
      }
      delete palette;
      result = TRUE;
    }
  }
  if (gdi_internal::Recording()) {
    // The palette may be freed by now, so the recorder gets hObject as a value to compare, not to
    // follow.
    RecordCall(gdi_testing::Call::DeleteObject, NULL, {}, hObject, result);
  }
  return result;
}

namespace gdi_testing {

// An empty function turns recording off, as Recording() tests for just that.
void SetCallRecorder(CallRecorder recorder) { TheRecorder() = std::move(recorder); }

std::size_t LiveDeviceContextCount() {
  Objects& objects = TheObjects();
  std::lock_guard<std::mutex> lock(objects.mutex);
  return objects.deviceContexts.size();
}

std::size_t LivePaletteCount() {
  Objects& objects = TheObjects();
  std::lock_guard<std::mutex> lock(objects.mutex);
  return objects.palettes.size();
}

}  // namespace gdi_testing
