// The open requests in a Qt window: the plain endpoint (framework/core/
// LocalOpenRequestEndpoint.h) decides and serves; this watches its descriptors
// on the event loop, raises the main window (and a box open in it) when a file
// comes, and opens each file once no modal box or menu is in the way.
#pragma once

#include <memory>
#include <string>

#include "framework/core/LocalOpenRequestEndpoint.h"
#include "framework/core/OpenRequests.h"

class QString;

class OpenRequestWatcher;

// The endpoint `name` in `folder`, as the program's starts use it.
std::unique_ptr<OpenRequestWatcher> CreateLocalOpenRequestEndpoint(const QString& folder, const QString& name,
                                                                    const OpenRequestTimeouts& timeouts = {},
                                                                    const OpenRequestLimits& limits = {});

// The endpoint of the application for this user and the display it shows on
// (see OpenRequestFolder and OpenRequestEndpointName). NULL on a platform with
// no display of its own (offscreen, minimal).
std::unique_ptr<OpenRequestEndpoint> CreateOpenRequestEndpointForDisplay(const QString& appName);

class OpenRequestWatcher final : public OpenRequestEndpoint {
 public:
  OpenRequestWatcher(std::string folder, const std::string& name, const OpenRequestTimeouts& timeouts,
                     const OpenRequestLimits& limits);
  ~OpenRequestWatcher() override;

  Start Begin(const CString* pAbsolutePath) override;
  void Serve(std::function<void(const CString& path)> open) override;
  void OpenWaiting() override;

  // Whole requests that came and wait for the window to serve.
  std::size_t RequestsNotTaken() const;

 private:
  class Loop;
  LocalOpenRequestEndpoint m_endpoint;
  std::unique_ptr<Loop> m_loop;
};
