// Open requests between the program's windows: `program FILE` started while a
// window of the program already runs for the same user on the same display
// gives the file to that window instead of opening a second one, the way
// desktop applications on Linux behave. The desktop layer provides the
// endpoint (NativeBackend::CreateOpenRequestEndpoint); CWinApp drives it.
// framework/core/LocalOpenRequestEndpoint.h is the one on this desktop.
#pragma once

#include <functional>

#include "framework/core/String.h"

class OpenRequestEndpoint {
 public:
  enum class Start {
    HandedOver,  // a running window took the file; this process has nothing more to do
    Serving,     // no window ran: this process takes the requests of later starts
    Alone,       // neither (no endpoint usable, or a running window did not answer):
                 // this process goes on as if there were no other window
  };

  virtual ~OpenRequestEndpoint() = default;

  // pAbsolutePath: the file to open, an absolute path (bytes as given), or NULL
  // when the start opens no file. With a file, a running window that answers
  // takes it (HandedOver); otherwise, or without a file, this process becomes
  // the endpoint if no running window holds it.
  virtual Start Begin(const CString* pAbsolutePath) = 0;

  // After a Serving start, once the main window is up: from now on each request
  // is passed to `open`, one at a time, from the event loop and never while a
  // modal dialog or a menu is open. The endpoint brings the main window to the
  // front before it calls `open`; a file that comes while a modal dialog is
  // open brings the window and the dialog to the front at once.
  virtual void Serve(std::function<void(const CString& path)> open) = 0;

  // Opens now the files that wait for a modal dialog to close. File Open calls
  // it once its dialog has closed, before it opens the file the user picked, so
  // that the user's own pick comes last.
  virtual void OpenWaiting() = 0;
};
