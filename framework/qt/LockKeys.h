// The state of the lock keys, read from the desktop. Qt has no interface for
// it; on X11 the keyboard extension's named indicators give it. Kept apart so
// that the X headers (which define KeyPress, FocusIn, None...) meet no Qt
// event code.
#pragma once

struct LockKeyState {
  bool bCapsLock = false;
  bool bNumLock = false;
  bool bScrollLock = false;
};

// TRUE and the state when the desktop can tell it (an X11 display); FALSE
// elsewhere (offscreen, Wayland, no X keyboard extension).
bool ReadLockKeys(LockKeyState& state);
