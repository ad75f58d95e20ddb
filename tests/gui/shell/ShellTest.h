// The fixture every GUI test of the shell uses: message boxes answered and
// recorded, and whatever run a test started ended after it.
#pragma once

#include <gtest/gtest.h>

#include "TestPictures.h"
#include "resources/resource.h"
#include "shell/Vistrel.h"
#include "tests/support/viewer/RunningViewer.h"

namespace shell_test {

// The shell's tests drive the viewer through the shared driver's names.
using namespace running_viewer;

// Chooses the menu command as a click on its item does, then settles; a
// failure of the test when the menu has no such item.
void ChooseCommand(UINT nID);

}  // namespace shell_test

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
