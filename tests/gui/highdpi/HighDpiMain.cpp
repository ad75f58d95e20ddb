// The high-DPI GUI tests' main: a desktop scaled by 2 (offscreen), private
// settings, and the viewer started once for every test.
#include <gtest/gtest.h>

#include "PatternViewer.h"
#include "framework/core/Testing.h"
#include "framework/qt/QtBackend.h"
#include "tests/support/viewer/RunningViewer.h"

namespace {

class ViewerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(highdpi::StartViewer()) << "the viewer did not start"; }
  void TearDown() override { highdpi::StopViewer(); }
};

}  // namespace

int main(int argc, char** argv) {
  // The test's environment asks for a scale of 1; this program is about 2.
  const running_viewer::PrivateDesktop desktop("vistrel-highdpi", highdpi::kScale);
  if (!desktop.Ready()) return 2;

  ::testing::InitGoogleTest(&argc, argv);
  InstallQtBackend()->Initialize(argc, argv);
  // A message box would wait for a click nobody makes: answered at once.
  running_viewer::AnswerMessageBoxes();
  ::testing::AddGlobalTestEnvironment(new ViewerEnvironment);
  const int result = RUN_ALL_TESTS();
  framework_testing::ResetSeams();
  ShutDownQtBackend();
  return result;
}
