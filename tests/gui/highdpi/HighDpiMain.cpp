// The high-DPI GUI tests' main: a desktop scaled by 2 (offscreen), private
// settings, and the viewer started once for every test.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "RunningViewer.h"
#include "framework/core/Testing.h"
#include "resources/resource.h"
#include "framework/qt/QtBackend.h"

namespace {

std::string MakePrivateFolder(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return std::string();
  chmod(pattern.c_str(), 0700);
  return pattern;
}

class ViewerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(highdpi::StartViewer()) << "the viewer did not start"; }
  void TearDown() override { highdpi::StopViewer(); }
};

}  // namespace

int main(int argc, char** argv) {
  // Read once, when Qt starts: the scale must be set before the application
  // object exists. The test's environment asks for 1; this program is about 2.
  setenv("QT_SCALE_FACTOR", std::to_string(highdpi::kScale).c_str(), 1);
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string config = MakePrivateFolder("vistrel-highdpi-config");
  const std::string runtime = MakePrivateFolder("vistrel-highdpi-runtime");
  if (config.empty() || runtime.empty()) return 2;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // Where saves note their new files: this run's own too.
  setenv("XDG_STATE_HOME", (config + "/state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  ::testing::InitGoogleTest(&argc, argv);
  InstallQtBackend()->Initialize(argc, argv);
  // A message box would wait for a click nobody makes: answered at once.
  framework_testing::SetMessageBoxHandler([](const CString&, UINT) { return IDOK; });
  ::testing::AddGlobalTestEnvironment(new ViewerEnvironment);
  const int result = RUN_ALL_TESTS();
  framework_testing::ResetSeams();
  ShutDownQtBackend();

  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  std::filesystem::remove_all(runtime, ignored);
  return result;
}
