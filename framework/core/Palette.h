// CPalette: owns one logical palette handle (framework/win32/Gdi.h) and frees it
// when it lets go of it.
#pragma once

#include "framework/win32/WinTypes.h"

class CPalette {
 public:
  CPalette() = default;
  CPalette(const CPalette&) = delete;
  CPalette& operator=(const CPalette&) = delete;
  // Frees the palette held, if any.
  ~CPalette();

  // Takes over hPalette, freeing the palette held before (unless it is the same
  // one). Nonzero when a palette was taken; a NULL handle gives 0 and leaves the
  // object as it was.
  BOOL Attach(HPALETTE hPalette);
  // Lets go of the palette without freeing it; the caller owns it now.
  HPALETTE Detach();
  // Frees the palette held; FALSE when there was none.
  BOOL DeleteObject();

  operator HPALETTE() const { return m_hObject; }

  // The palette held, NULL for none.
  HPALETTE m_hObject = NULL;
};
