// The desktop a GUI test or benchmark runs on: folders of its own for the
// settings and the runtime files, offscreen unless QT_QPA_PLATFORM says
// otherwise, scaled as asked. Needs no application object, so the tests of the
// Qt layer, which bring their own, use it too.
#pragma once

#include <string>

namespace running_viewer {

// A folder of its own (mode 0700) in the temporary folder, named after `name`;
// empty when it could not be made.
std::string MakePrivateFolder(const char* name);

// Made before Qt starts, ended after it has shut down: the settings store, the
// notes of saves and the runtime folder are this run's own (runs may go on in parallel and the
// tests damage the settings), the platform offscreen unless one is set, and
// the desktop scaled by `scale` device pixels to a logical one (1: unscaled,
// one picture pixel to one device pixel; kScaleAsGiven: whatever the
// environment's QT_SCALE_FACTOR says).
constexpr int kScaleAsGiven = 0;
class PrivateDesktop {
 public:
  explicit PrivateDesktop(const char* name, int scale = 1);
  ~PrivateDesktop();
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;

  // False when a folder could not be made: nothing may run then.
  bool Ready() const { return !m_config.empty() && !m_runtime.empty(); }
  // XDG_CONFIG_HOME: the settings live below it; a place for scratch files.
  const std::string& ConfigFolder() const { return m_config; }

 private:
  std::string m_config;
  std::string m_runtime;
};

}  // namespace running_viewer
