/*
 * Keeps one palette handle under a single owner, with each free going through DeleteObject.
 */
#include "framework/core/Palette.h"

#include "framework/win32/Gdi.h"

CPalette::~CPalette() { DeleteObject(); }

BOOL CPalette::Attach(HPALETTE hPalette) {
  if (hPalette == NULL) return FALSE;
  if (hPalette != m_hObject) {
    DeleteObject();
    m_hObject = hPalette;
  }
  return TRUE;
}

HPALETTE CPalette::Detach() {
  HPALETTE hPalette = m_hObject;
  m_hObject = NULL;
  return hPalette;
}

BOOL CPalette::DeleteObject() {
  if (m_hObject == NULL) return FALSE;
  // Detach empties the member first, so a repeated call returns FALSE.
  HPALETTE hPalette = Detach();
  return ::DeleteObject(hPalette);
}
