// Inside the GDI stand-in: the device context record and the call recorder,
// shared by Gdi.cpp (device contexts, modes, palettes) and GdiDibCopy.cpp (the
// bitmap copies). Not for callers of the GDI: they see only Gdi.h.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/win32/Gdi.h"

// A rectangle of device coordinates, right and bottom exclusive.
struct DeviceArea {
  std::int64_t left;
  std::int64_t top;
  std::int64_t right;
  std::int64_t bottom;
};

struct HDC__ {
  std::uint32_t* pixels;
  std::int64_t strideBytes;
  POINT origin;  // device point of surface pixel (0, 0)
  // Where writes may land, in device coordinates: the surface's rectangle
  // intersected with the clip rectangle (right and bottom exclusive).
  std::int64_t writeLeft;
  std::int64_t writeTop;
  std::int64_t writeRight;
  std::int64_t writeBottom;
  int stretchMode;
  HPALETTE palette;
  // Rectangles whose every pixel a copy has written, in the order written
  // (FillUnwrittenSurface leaves them alone).
  std::vector<DeviceArea> written;
};

namespace gdi_internal {

// The record behind a handle, or nullptr for NULL or a handle that is no live
// device context.
HDC__* FindDeviceContext(HDC hdc);

// Notes that a copy wrote every pixel of the area (within the writable part).
void NoteWritten(HDC__& dc, const DeviceArea& area);

// True while a test has a recorder set; the call is then built and handed over.
bool Recording();
void Record(const gdi_testing::RecordedCall& call);

}  // namespace gdi_internal
