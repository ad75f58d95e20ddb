/*
 * Scans the X server's keyboard table from the highest keycode down, noting whether the keysym is
 * there and the first empty key, and changes the mapping only when the keysym is missing.
 */
#include "e2e/KeyOfItsOwn.h"

#include <X11/Xlib.h>

bool GiveKeyOfItsOwn(const std::string& display, unsigned long keysym) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  int first = 0, last = 0, perCode = 0;
  XDisplayKeycodes(x, &first, &last);
  KeySym* map = XGetKeyboardMapping(x, KeyCode(first), last - first + 1, &perCode);
  bool mapped = false;
  int spare = -1;
  for (int code = last; map != nullptr && code >= first; --code) {
    bool empty = true;
    for (int i = 0; i < perCode; ++i) {
      const KeySym sym = map[(code - first) * perCode + i];
      mapped |= sym == keysym;
      empty &= sym == NoSymbol;
    }
    if (empty && spare < 0) spare = code;
  }
  if (map != nullptr) XFree(map);
  if (!mapped && spare >= 0) {
    // Both shift levels get the keysym, so Shift makes no difference.
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(x, spare, 2, both, 1);
    XSync(x, False);
    mapped = true;
  }
  XCloseDisplay(x);
  return mapped;
}
