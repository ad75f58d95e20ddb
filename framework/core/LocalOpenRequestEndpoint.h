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
// A start that gets no answer tries again or opens a window of its own, so no
// file is lost between two starts at the same moment or to a window that ends;
// and whatever it meets (a start stopped while it holds the lock, a window
// stopped or hung, a name left by a killed window) it decides within
// `decideMs`.
#pragma once

#include <memory>
#include <string>

#include "framework/core/OpenRequestServer.h"
#include "framework/core/OpenRequests.h"

struct OpenRequestTimeouts {
  int decideMs = 4000;   // the whole decision of a start, whatever it waits for
  int connectMs = 2000;  // reaching a running window
  int answerMs = 3000;   // its answer; longer means it is busy or hung
  int attempts = 3;      // a window that ends before it answers is tried again
};

class LocalOpenRequestEndpoint {
 public:
  // The endpoint `name` in `folder` (both as bytes).
  LocalOpenRequestEndpoint(std::string folder, const std::string& name, const OpenRequestTimeouts& timeouts = {},
                           const OpenRequestLimits& limits = {});
  LocalOpenRequestEndpoint(const LocalOpenRequestEndpoint&) = delete;
  LocalOpenRequestEndpoint& operator=(const LocalOpenRequestEndpoint&) = delete;
  ~LocalOpenRequestEndpoint();

  // As OpenRequestEndpoint::Begin. The folder is made (mode 0700) when missing
  // and used only when it is a folder, not a link, owned by this user and
  // closed to everybody else; otherwise Alone.
  OpenRequestEndpoint::Start Begin(const CString* pAbsolutePath);

  // After a Serving start: the requests of later starts. NULL otherwise.
  OpenRequestServer* Server() { return m_server.get(); }
  const OpenRequestServer* Server() const { return m_server.get(); }

 private:
  enum class HandOver { Taken, NoAnswer, Closed };
  HandOver HandOverTo(int fd, const CString& path, SteadyClock::time_point deadline) const;

  std::string m_folder;
  std::string m_socketPath;
  std::string m_lockPath;
  OpenRequestTimeouts m_timeouts;
  OpenRequestLimits m_limits;
  std::unique_ptr<OpenRequestServer> m_server;
};

// The folder holds the endpoint only when nobody but this user can reach into
// it: connecting to a socket needs search permission on its folder, so the
// folder's mode is what keeps other users out. Made (0700) when missing.
bool UsablePrivateFolder(const std::string& folder);

// The socket's name for a user, a kind of display ("xcb", "wayland") and a
// display (":0", "wayland-0"): only characters safe in a file name, the same
// for the forms of one X display (":0", ":0.0", "unix:0").
std::string OpenRequestEndpointName(unsigned uid, const std::string& platform, const std::string& display);

// The folder of the endpoints of `appName` for this user: in the runtime folder
// when there is one (an absolute $XDG_RUNTIME_DIR), else in the temporary folder
// with the user's id in the folder's name.
std::string OpenRequestFolder(const std::string& appName, unsigned uid, const char* runtimeDir,
                              const std::string& tempDir);
