// Qt first: the X headers define macros (None, Bool, KeyPress...) that Qt's
// headers use as names.
#include "framework/qt/LockKeys.h"

#include <QGuiApplication>

#if defined(VISTREL_HAVE_XKB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

struct IndicatorAtoms {
  Display* display = nullptr;
  Atom capsLock = 0;
  Atom numLock = 0;
  Atom scrollLock = 0;
};

bool ReadIndicator(Display* display, Atom atom, bool& on) {
  int state = 0;
  if (atom == 0 || !XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr)) return false;
  on = state != 0;
  return true;
}

}  // namespace

bool ReadLockKeys(LockKeyState& state) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return false;

  static IndicatorAtoms atoms;
  if (atoms.display != display) {
    // All three names in one round trip to the display.
    char caps[] = "Caps Lock", num[] = "Num Lock", scroll[] = "Scroll Lock";
    char* names[] = {caps, num, scroll};
    Atom interned[3] = {0, 0, 0};
    // A name that could not be interned stays 0 and reads as no indicator.
    XInternAtoms(display, names, 3, False, interned);
    atoms.display = display;
    atoms.capsLock = interned[0];
    atoms.numLock = interned[1];
    atoms.scrollLock = interned[2];
  }
  LockKeyState read;
  bool any = false;
  // An indicator the keymap does not have reads as off.
  any |= ReadIndicator(display, atoms.capsLock, read.bCapsLock);
  any |= ReadIndicator(display, atoms.numLock, read.bNumLock);
  any |= ReadIndicator(display, atoms.scrollLock, read.bScrollLock);
  if (!any) return false;
  state = read;
  return true;
}

#else

bool ReadLockKeys(LockKeyState& state) {
  (void)state;
  return false;
}

#endif
