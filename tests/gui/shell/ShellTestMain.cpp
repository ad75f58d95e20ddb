// The GUI tests' main: a private settings folder, an unscaled offscreen
// desktop, and the Qt backend started once for every test.
#include <gtest/gtest.h>

#include "framework/core/Native.h"
#include "framework/qt/QtBackend.h"
#include "tests/support/viewer/RunningViewer.h"

int main(int argc, char** argv) {
  // The settings store must be this run's own before Qt first looks for it:
  // the tests write and damage it, and runs may go on in parallel. One
  // picture pixel must be one device pixel in the grabbed images.
  const running_viewer::PrivateDesktop desktop("vistrel-gui");
  if (!desktop.Ready()) return 2;

  ::testing::InitGoogleTest(&argc, argv);
  InstallQtBackend()->Initialize(argc, argv);
  const int result = RUN_ALL_TESTS();
  ShutDownQtBackend();
  return result;
}
