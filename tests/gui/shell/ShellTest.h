// The fixture every GUI test of the shell uses: message boxes answered and
// recorded, and whatever run a test started ended after it.
#pragma once

#include <gtest/gtest.h>

#include "ShellDriver.h"
#include "TestPictures.h"
#include "resources/resource.h"
#include "shell/Vistrel.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
