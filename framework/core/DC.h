// CDC: a device context object around the HDC the drawing calls take
// (framework/win32/Gdi.h). It does not own the handle.
#pragma once

#include "framework/core/Object.h"

class CDC : public CObject {
 public:
  CDC() = default;
  explicit CDC(HDC hdc) : m_hDC(hdc) {}
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL Attach(HDC hdc) { m_hDC = hdc; return hdc != nullptr; }
  HDC Detach() { HDC h = m_hDC; m_hDC = nullptr; return h; }

  HDC m_hDC = nullptr;
};
