/*
 * Brackets a GUI test: message boxes are recorded first, and the app stops before the seams reset,
 * so boxes raised while stopping are still caught.
 */
#include "ShellTest.h"

#include "framework/core/Testing.h"
#include "framework/qt/QtTesting.h"

namespace shell_test {

void ChooseCommand(UINT nID) {
  EXPECT_TRUE(running_viewer::TriggerMenuCommand(nID)) << "no menu item for command " << nID;
}

}  // namespace shell_test

void ShellTest::SetUp() { running_viewer::RecordMessageBoxes(); }

void ShellTest::TearDown() {
  running_viewer::StopApp();
  framework_testing::ResetSeams();
  qt_testing::SetFileDialogResponder({});
}
