/*
 * Message boxes are recorded before each test; the run ends before the seams are reset.
 */
#include "ShellTest.h"

#include "framework/core/Testing.h"
#include "framework/qt/QtTesting.h"

void ShellTest::SetUp() { shell_test::RecordMessageBoxes(); }

void ShellTest::TearDown() {
  shell_test::StopApp();
  framework_testing::ResetSeams();
  qt_testing::SetFileDialogResponder({});
}
