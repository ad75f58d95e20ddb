// The open-request endpoint on this desktop: a local (Unix domain) socket per
// user and display, in a folder only that user may enter.
//
// Why a local socket and not D-Bus: the session bus belongs to a login session,
// not to a display, and not every X session has one (ssh -X, a bare Xvfb, a
// plain window manager, a container); a socket needs nothing running and its
// name can carry the display. D-Bus strings must be UTF-8, while a file name on
// Linux is any bytes; the socket carries them as they are. What the bus would
// give for free (one owner of a name at a time, the name freed when its owner
// dies) costs a lock file and a stale-name check here.
//
// Requests (a start's file for the running window): "OPEN", the path's length
// as 4 bytes big-endian, the path's bytes. The running window answers "T" once
// it has taken the request, which it does only while its main window is up;
// a start that gets no answer tries again or opens a window of its own, so no
// file is lost between two starts at the same moment or to a window that ends.
#pragma once

#include <memory>

#include "framework/core/OpenRequests.h"

class QString;

struct OpenRequestTimeouts {
  int lockMs = 10000;    // waiting for another start to finish deciding
  int connectMs = 2000;  // reaching a running window
  int answerMs = 5000;   // its answer; longer means it is busy or hung
  int attempts = 3;      // a window that ends before it answers is tried again
};

// The endpoint `name` in `folder`. The folder is made (mode 0700) when missing
// and used only when it is a folder, not a link, owned by this user and closed
// to everybody else; otherwise Begin gives Alone.
std::unique_ptr<OpenRequestEndpoint> CreateLocalOpenRequestEndpoint(const QString& folder, const QString& name,
                                                                     const OpenRequestTimeouts& timeouts = {});

// The endpoint of the application for this user and the display it shows on:
// in $XDG_RUNTIME_DIR (else the temporary folder, with the user's id in the
// folder's name), named by the user's id and the display. NULL on a platform
// with no display of its own (offscreen, minimal).
std::unique_ptr<OpenRequestEndpoint> CreateOpenRequestEndpointForDisplay(const QString& appName);

// The socket's name for a user and a display (":0", "wayland-0"): only
// characters safe in a file name, the same for the forms of one X display
// (":0", ":0.0", "unix:0").
QString OpenRequestEndpointName(unsigned uid, const QString& platform, const QString& display);
