// The GUI tests of the Qt layer: offscreen unless told otherwise, with the
// settings in a folder of their own.
#include <cstdlib>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "framework/core/App.h"
#include "framework/core/Document.h"
#include "framework/core/Native.h"
#include "framework/qt/QtBackend.h"
#include "resources/resource.h"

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
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir config;
  setenv("XDG_CONFIG_HOME", QFile::encodeName(config.path() + QStringLiteral("/config")).constData(), 1);
  setenv("XDG_STATE_HOME", QFile::encodeName(config.path() + QStringLiteral("/state")).constData(), 1);
  const QByteArray runtime = QFile::encodeName(config.path() + QStringLiteral("/runtime"));
  QDir().mkpath(QString::fromLocal8Bit(runtime));
  QFile::setPermissions(QString::fromLocal8Bit(runtime), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
  setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);

  InstallQtBackend()->Initialize(argc, argv);
  // The program's template: the Open dialog takes its filter from it.
  AfxGetApp()->AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, nullptr, nullptr, nullptr));
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  ShutDownQtBackend();
  return result;
}
