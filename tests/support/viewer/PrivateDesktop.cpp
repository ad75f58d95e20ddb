#include "tests/support/viewer/PrivateDesktop.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace running_viewer {

std::string MakePrivateFolder(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return std::string();
  chmod(pattern.c_str(), 0700);
  return pattern;
}

PrivateDesktop::PrivateDesktop(const char* name, int scale)
    : m_config(MakePrivateFolder((std::string(name) + "-config").c_str())),
      m_runtime(MakePrivateFolder((std::string(name) + "-runtime").c_str())) {
  // Read once, when Qt starts: all of this is set before the application
  // object exists.
  if (scale != kScaleAsGiven) {
    if (scale == 1) {
      unsetenv("QT_SCALE_FACTOR");
    } else {
      setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
    }
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!Ready()) return;
  setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
  // Where saves note their new files: this run's own too.
  setenv("XDG_STATE_HOME", (m_config + "/state").c_str(), 1);
}

PrivateDesktop::~PrivateDesktop() {
  std::error_code ignored;
  if (!m_config.empty()) std::filesystem::remove_all(m_config, ignored);
  if (!m_runtime.empty()) std::filesystem::remove_all(m_runtime, ignored);
}

}  // namespace running_viewer
