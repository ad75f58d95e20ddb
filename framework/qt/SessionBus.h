// Whether the desktop's session bus can be reached without starting one.
#pragma once

// True where an address names a bus (DBUS_SESSION_BUS_ADDRESS, without an
// "autolaunch:" part) or the login session's bus socket is in runtimeDir
// (XDG_RUNTIME_DIR/bus). Otherwise connecting would start a bus: the D-Bus
// library forks a helper for that, which is only safe from the main thread.
bool SessionBusAtHand(const char* address, const char* runtimeDir);
