// Where the viewer's Open and Save As dialogs start: in the folder of the
// picture shown, else in the folder the last file was chosen in.
#include <filesystem>

#include <QAction>
#include <QFileDialog>
#include <QMainWindow>

#include "ShellTest.h"
#include "framework/qt/QtTesting.h"

using namespace shell_test;

namespace {

QString FolderOf(const std::string& path) {
  return QString::fromStdString(std::filesystem::path(path).parent_path().string());
}

class FileDialogFolder : public ShellTest {
 protected:
  // The next dialog records where it started and answers `answer` (empty: Cancel).
  void Answer(const std::string& answer) {
    qt_testing::SetFileDialogResponder([this, answer](QFileDialog& dialog, QString& path) {
      startedIn.append(dialog.directory().absolutePath());
      path = QString::fromStdString(answer);
      return !answer.empty();
    });
  }
  QStringList startedIn;
};

TEST_F(FileDialogFolder, ThePicturesFolderThenTheLastFolderChosenIn) {
  MonoPicture shown, chosen;
  const std::filesystem::path lastUsed = std::filesystem::path(chosen.path()).parent_path() / "last used";
  std::filesystem::create_directory(lastUsed);
  ASSERT_TRUE(StartApp({shown.path()}));
  theApp.WriteProfileString("Settings", "Last Folder", lastUsed.c_str());

  Answer("");
  ChooseCommand(ID_FILE_OPEN);  // the shown picture's folder, not the last used
  ChooseCommand(ID_FILE_SAVE_AS);
  ChooseCommand(ID_FILE_NEW);
  Answer(chosen.path());
  ChooseCommand(ID_FILE_OPEN);  // untitled: the last used; the file chosen there opens
  EXPECT_EQ(FrameWidget()->windowTitle().toStdString(), "picture.bmp - Vistrel");
  ChooseCommand(ID_FILE_NEW);
  Answer("");
  ChooseCommand(ID_FILE_OPEN);  // the folder of the file chosen last

  EXPECT_EQ(startedIn, (QStringList{FolderOf(shown.path()), FolderOf(shown.path()),
                                    QString::fromStdString(lastUsed.string()), FolderOf(chosen.path())}));
  EXPECT_EQ(theApp.GetProfileString("Settings", "Last Folder").str(), FolderOf(chosen.path()).toStdString());
  EXPECT_TRUE(MessageBoxTexts().empty());
}

}  // namespace
