// Where the Open and Save As dialogs start, and the filters the desktop's own
// dialog gets.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "GuiFixture.h"
#include "framework/core/App.h"
#include "framework/core/Native.h"
#include "framework/qt/CommonDialogs.h"
#include "framework/qt/QtTesting.h"

namespace {

// HOME and the desktop's user folders of a made-up user, for one test.
class MadeUpHome {
 public:
  // HOME has to change before the config location is asked for, because Qt derives that from HOME
  // unless XDG_CONFIG_HOME is set. The members other than m_dir are filled in here, in that order.
  MadeUpHome() {
    const char* home = std::getenv("HOME");
    // A copy, since the pointer from getenv may no longer hold the old value once setenv has run.
    m_oldHome = home ? std::string(home) : std::string();
    // Tells a HOME that was unset from one that was empty, so the destructor can restore either
    // exactly.
    m_hadHome = home != nullptr;
    setenv("HOME", QFile::encodeName(m_dir.path()).constData(), 1);
    m_userDirs = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/user-dirs.dirs");
  }
  ~MadeUpHome() {
    // Removed by name, as with XDG_CONFIG_HOME set the file lies outside the temporary folder and
    // would outlive it, changing what later tests see.
    QFile::remove(m_userDirs);
    if (m_hadHome) {
      setenv("HOME", m_oldHome.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  QString path() const { return m_dir.path(); }
  // Parent folders are made as needed and an existing folder is left alone. The path comes back
  // even if making it failed.
  QString Make(const QString& relative) const {
    QDir().mkpath(path() + u'/' + relative);
    return path() + u'/' + relative;
  }
  // The desktop's name for the user's pictures folder, as xdg-user-dirs writes it.
  void NamePictures(const QString& relative) const {
    // Opening a file for writing does not make its folder, and a fresh home has no config folder
    // yet.
    QDir().mkpath(QFileInfo(m_userDirs).path());
    QFile file(m_userDirs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // $HOME is written literally, for the reader of the file to expand: "Bilder" gives
    // XDG_PICTURES_DIR="$HOME/Bilder". The text reaches the disk when file is closed at the end of
    // the method.
    file.write("XDG_PICTURES_DIR=\"$HOME/" + relative.toUtf8() + "\"\n");
  }

 private:
  QTemporaryDir m_dir;
  std::string m_oldHome;
  bool m_hadHome = false;
  QString m_userDirs;
};

CString Path(const QString& path) { return CString(QFile::encodeName(path).toStdString()); }

TEST(StartFolder, TheCurrentPicturesFolderThenTheLastUsedThenPicturesThenHome) {
  MadeUpHome home;
  const QString current = home.Make(QStringLiteral("scans/current"));
  const QString last = home.Make(QStringLiteral("scans/last"));
  const QString gone = home.path() + QStringLiteral("/no-longer-there");
  QFile file(home.path() + QStringLiteral("/a-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  struct Case {
    const char* what;
    std::vector<CString> preferred;
    const char* pictures;  // made when not NULL
    QString expected;
  };
  const Case cases[] = {
      {"the current picture's folder first", {Path(current), Path(last)}, "Pictures", current},
      {"the last used when the current one is gone", {Path(gone), Path(last)}, "Pictures", last},
      {"the last used without a current picture", {Path(last)}, "Pictures", last},
      {"a file is no folder", {Path(file.fileName())}, "Pictures", home.path() + QStringLiteral("/Pictures")},
      {"Pictures when neither is known", {}, "Pictures", home.path() + QStringLiteral("/Pictures")},
      {"home without a Pictures folder", {Path(gone)}, nullptr, home.path()},
  };
  for (const Case& c : cases) {
    // The cases share one home, so a Pictures folder left by an earlier case would spoil the last
    // one, which expects home itself.
    QDir(home.path() + QStringLiteral("/Pictures")).removeRecursively();
    if (c.pictures) home.Make(QString::fromLatin1(c.pictures));
    EXPECT_EQ(StartFolderFor(c.preferred), c.expected) << c.what;
  }
  // The desktop's own name for the pictures folder wins over "Pictures".
  home.Make(QStringLiteral("Pictures"));
  home.NamePictures(QStringLiteral("Bilder"));
  // Pictures exists at this point, so getting home shows that a named but missing folder does not
  // fall back to it.
  EXPECT_EQ(StartFolderFor({}), home.path()) << "named but missing: home";
  const QString bilder = home.Make(QStringLiteral("Bilder"));
  EXPECT_EQ(StartFolderFor({}), bilder);
}

TEST(StartFolder, AFolderNameThatIsNotUtf8IsPassedOverNotMistaken) {
  // Qt's dialogs take folders as text, which such a name cannot be; the
  // dialog must not start in some other folder of a similar name.
  QTemporaryDir root;
  const std::string folder = QFile::encodeName(root.path()).toStdString() + "/scan \xff";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // The decoy: decoding the byte 0xFF as UTF-8 gives U+FFFD, so the first folder's name turned
  // into text is exactly this existing folder's name.
  ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/scan \uFFFD")));
  const QString next = root.path() + QStringLiteral("/next");
  ASSERT_TRUE(QDir().mkpath(next));
  EXPECT_EQ(StartFolderFor({CString(folder), Path(next)}), next);
  ::rmdir(folder.c_str());  // Qt cannot name it to remove it with the rest
}

TEST(DesktopDialogFilters, EachPatternAlsoInUpperCase) {
  struct Case {
    NativeFileFilter filter;
    const char* widgetDialog;
    const char* desktopDialog;
  };
  // The upper-case forms follow after all the given patterns, and one already present is not
  // repeated, as "Both cases" shows. A pattern without letters, like the star, gains nothing.
  const Case cases[] = {
      {{"Bitmap Files (*.bmp)", "*.bmp"}, "Bitmap Files (*.bmp)", "Bitmap Files (*.bmp *.BMP)"},
      {{"All Files (*.*)", "*.*"}, "All Files (*)", "All Files (*)"},
      {{"Pictures", "*.bmp;*.dib"}, "Pictures (*.bmp *.dib)", "Pictures (*.bmp *.dib *.BMP *.DIB)"},
      {{"Both cases", "*.bmp;*.BMP"}, "Both cases (*.bmp *.BMP)", "Both cases (*.bmp *.BMP)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameFilterFor(c.filter), QString::fromUtf8(c.widgetDialog)) << c.widgetDialog;
    EXPECT_EQ(NameFilterFor(c.filter, true), QString::fromUtf8(c.desktopDialog)) << c.desktopDialog;
  }
}

class FileDialogFolderTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A folder remembered from before would be taken ahead of home, where the test expects its
    // first dialog to start.
    AfxGetApp()->WriteProfileString("Settings", "Last Folder", nullptr);
  }
  void TearDown() override {
    // The responder holds references to the test body's locals, which are gone by now, so it must
    // not be called again.
    qt_testing::SetFileDialogResponder(nullptr);
    AfxGetApp()->WriteProfileString("Settings", "Last Folder", nullptr);
    FrameTest::TearDown();
  }
};

TEST_F(FileDialogFolderTest, TheFolderOfAChosenFileIsWhereTheNextDialogStarts) {
  MadeUpHome home;
  const QString chosenFolder = home.Make(QStringLiteral("chosen here"));
  QStringList startedIn;
  QString answer = chosenFolder + QStringLiteral("/page.bmp");
  // Captured by reference, so changing answer later changes what the same responder does: a path
  // accepts the dialog, an empty string cancels it. The starting folder is noted before either.
  qt_testing::SetFileDialogResponder([&](QFileDialog& dialog, QString& path) {
    startedIn.append(dialog.directory().absolutePath());
    path = answer;
    return !answer.isEmpty();
  });
  CWinApp* app = AfxGetApp();
  CString path;
  ASSERT_TRUE(app->DoPromptFileName(path, nullptr, TRUE, nullptr));
  EXPECT_EQ(app->GetProfileString("Settings", "Last Folder"), Path(chosenFolder));
  answer.clear();  // Cancel: nothing changes
  EXPECT_FALSE(app->DoPromptFileName(path, nullptr, TRUE, nullptr));
  EXPECT_EQ(app->GetProfileString("Settings", "Last Folder"), Path(chosenFolder));
  // The cancelled dialog counts too: it started in the folder chosen in the first. The first
  // started in home because this home has no Pictures folder.
  EXPECT_EQ(startedIn, (QStringList{home.path(), chosenFolder}));
}

}  // namespace
