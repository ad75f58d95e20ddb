// The GUI tests' main: a private settings folder, an unscaled offscreen
// desktop, and the Qt backend started once for every test.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/core/Native.h"
#include "framework/qt/QtBackend.h"

namespace {

std::string MakePrivateFolder(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return std::string();
  chmod(pattern.c_str(), 0700);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  // The settings store must be this run's own before Qt first looks for it:
  // the tests write and damage it, and runs may go on in parallel.
  const std::string config = MakePrivateFolder("vistrel-gui-config");
  const std::string runtime = MakePrivateFolder("vistrel-gui-runtime");
  if (config.empty() || runtime.empty()) return 2;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // Where saves note their new files: this run's own too.
  setenv("XDG_STATE_HOME", (config + "/state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // One picture pixel must be one device pixel in the grabbed images.
  unsetenv("QT_SCALE_FACTOR");
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  ::testing::InitGoogleTest(&argc, argv);
  InstallQtBackend()->Initialize(argc, argv);
  const int result = RUN_ALL_TESTS();
  ShutDownQtBackend();

  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  std::filesystem::remove_all(runtime, ignored);
  return result;
}
