// The GUI tests of the Qt layer: offscreen unless told otherwise, with the
// settings in a folder of their own.
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "framework/core/App.h"
#include "framework/core/Document.h"
#include "framework/core/Native.h"
#include "framework/qt/QtBackend.h"
#include "resources/resource.h"
#include "tests/support/viewer/PrivateDesktop.h"

namespace {

// The application the test windows route to: New is answered, so its button
// and item are enabled; Cut, Paste and Print are answered by nobody.
class TestApp : public CWinApp {
 public:
  void OnNew() { ++Seen().fileNew; }
  void OnAbout() {}
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
  ON_COMMAND(ID_FILE_NEW, OnNew)
  ON_COMMAND(ID_APP_ABOUT, OnAbout)
END_MESSAGE_MAP()

TestApp theTestApp;

}  // namespace

int main(int argc, char** argv) {
  // The scale is the caller's: a test runs this program again at 2.
  const running_viewer::PrivateDesktop desktop("vistrel-qt-gui", running_viewer::kScaleAsGiven);
  if (!desktop.Ready()) return 2;

  InstallQtBackend()->Initialize(argc, argv);
  // The program's template: the Open dialog takes its filter from it.
  AfxGetApp()->AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, nullptr, nullptr, nullptr));
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  ShutDownQtBackend();
  return result;
}
