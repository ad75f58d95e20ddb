// The recent-file list across runs: written when the program ends, read when
// it starts, and a damaged settings file read as empty without a word.
#include <QAction>
#include <QMainWindow>
#include <QTimer>

#include <filesystem>

#include "ShellTest.h"
#include "framework/core/App.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"
#include "framework/core/RecentFileList.h"
#include "framework/qt/QtSettingsStore.h"

using namespace shell_test;

namespace {

std::string FileText(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Where the program kept its settings before: its settings key taken as a
// folder name.
constexpr const char* kFormerKey = "Local AppWizard-Generated Applications";

std::string FormerSettingsFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return std::string(config ? config : "") + "/" + kFormerKey + "/Vistrel.conf";
}

// Recent-file entries in the store the program wrote before, as it wrote them.
void WriteFormerList(const std::vector<std::string>& names) {
  QtSettingsStore former(kFormerKey, "Vistrel");
  for (std::size_t i = 0; i < names.size(); ++i)
    former.WriteString("Recent File List", CString("File") + CString(std::to_string(i + 1)), CString(names[i]));
  former.Flush();
}

std::vector<std::string> RecentNames() {
  std::vector<std::string> names;
  if (theApp.GetRecentFileList())
    for (const CString& name : theApp.GetRecentFileList()->GetNames()) names.push_back(name.str());
  return names;
}

void RemoveBothStores() {
  std::filesystem::remove(SettingsFilePath());
  std::filesystem::remove(FormerSettingsFilePath());
}

}  // namespace

class Settings : public ShellTest {};

TEST_F(Settings, TheFirstStartTakesTheRecentFilesOverFromTheFormerPlaceByteForByte) {
  RemoveBothStores();
  // Latin-1 bytes, UTF-8 text, and bytes of no encoding at all.
  const std::vector<std::string> names = {"/pics/caf\xe9.bmp", "/pics/p\xc3\xa4ge one.bmp", "/pics/\xff\xfe/x.bmp"};
  WriteFormerList(names);
  const Bytes former = ReadFileBytes(FormerSettingsFilePath());
  ASSERT_FALSE(former.empty());

  ASSERT_TRUE(StartApp());
  EXPECT_EQ(RecentNames(), names);
  StopApp();
  EXPECT_TRUE(std::filesystem::is_regular_file(SettingsFilePath()));
  EXPECT_EQ(ReadFileBytes(FormerSettingsFilePath()), former) << "the former file is left as it was";

  // From now on the new file answers: the former one is not read again.
  WriteFormerList({"/elsewhere/other.bmp"});
  ASSERT_TRUE(StartApp());
  EXPECT_EQ(RecentNames(), names);
  StopApp();
  RemoveBothStores();
}

TEST_F(Settings, AnExistingStoreIsNotReplacedByTheFormerOne) {
  RemoveBothStores();
  MonoPicture picture;
  ASSERT_TRUE(StartApp({picture.path()}));
  StopApp();
  WriteFormerList({"/elsewhere/other.bmp"});

  ASSERT_TRUE(StartApp());
  EXPECT_EQ(RecentNames(), std::vector<std::string>{picture.path()});
  StopApp();
  RemoveBothStores();
}

TEST_F(Settings, TheRecentListSurvivesARestartAndItsEntryOpensThePicture) {
  MonoPicture picture;
  ASSERT_TRUE(StartApp({picture.path()}));
  StopApp();
  EXPECT_NE(FileText(SettingsFilePath()).find(picture.path()), std::string::npos);

  ASSERT_TRUE(StartApp());
  ASSERT_NE(theApp.GetRecentFileList(), nullptr);
  EXPECT_EQ(theApp.GetRecentFileList()->operator[](0).str(), picture.path());
  QAction* entry = MenuAction(ID_FILE_MRU_FILE1);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->text().contains(QString::fromStdString(picture.path())));
  EXPECT_EQ(CompareWithView(GrabView(), QImage(), ViewBackground()), "");

  entry->trigger();
  Settle();
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  EXPECT_EQ(FrameWidget()->windowTitle().toStdString(), "picture.bmp - Vistrel");
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(Settings, ADamagedSettingsFileReadsAsEmptyAndIsWrittenAfresh) {
  // Start once so that the folder exists, then spoil the file.
  ASSERT_TRUE(StartApp());
  StopApp();
  const std::string damaged =
      "[Recent File List\n\x01\x02\xff\xfe=File1\nFile1=\"unterminated\nFile2=relative/x.bmp\n[[[\n";
  ASSERT_TRUE(WriteFileBytes(SettingsFilePath(), Bytes(damaged.begin(), damaged.end())));

  MonoPicture picture;
  ASSERT_TRUE(StartApp({picture.path()}));
  EXPECT_TRUE(MessageBoxTexts().empty());
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  ASSERT_NE(theApp.GetRecentFileList(), nullptr);
  EXPECT_EQ(theApp.GetRecentFileList()->operator[](0).str(), picture.path());
  for (const CString& name : theApp.GetRecentFileList()->GetNames()) EXPECT_EQ(name.GetAt(0), '/') << name.str();
  StopApp();

  ASSERT_TRUE(StartApp());
  ASSERT_NE(theApp.GetRecentFileList(), nullptr);
  EXPECT_EQ(theApp.GetRecentFileList()->operator[](0).str(), picture.path());
  EXPECT_TRUE(MessageBoxTexts().empty());
}

// The whole start under the main routine: the file it opens is in the store
// by the time the event loop runs (nothing is painted before), merged with
// what another window wrote, and the menu shows the merged list.
TEST_F(Settings, TheFileOfTheStartIsStoredBeforeTheLoopRunsAndKeepsOtherWindowsEntries) {
  ASSERT_TRUE(StartApp());
  StopApp();
  const std::string other = "/elsewhere/other.bmp";
  const std::string stored = "[Recent%20File%20List]\nFile1=" + other + "\n";
  ASSERT_TRUE(WriteFileBytes(SettingsFilePath(), Bytes(stored.begin(), stored.end())));

  MonoPicture picture;
  std::string atLoopStart;
  QStringList menuAtLoopStart;
  QTimer::singleShot(0, [&] {
    atLoopStart = FileText(SettingsFilePath());
    for (UINT nID : {ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE2})
      if (QAction* entry = MenuAction(nID)) menuAtLoopStart << entry->text();
    if (CFrameWnd* frame = MainFrame()) NativeEvents::CommandChosen(frame, ID_APP_EXIT);
  });
  EXPECT_EQ(RunMainRoutine({picture.path()}), 0);

  const std::size_t first = atLoopStart.find("File1=" + picture.path());
  const std::size_t second = atLoopStart.find("File2=" + other);
  EXPECT_NE(first, std::string::npos) << atLoopStart;
  EXPECT_NE(second, std::string::npos) << atLoopStart;
  ASSERT_EQ(menuAtLoopStart.size(), 2);
  EXPECT_TRUE(menuAtLoopStart[0].contains(QString::fromStdString(picture.path()))) << menuAtLoopStart[0].toStdString();
  EXPECT_TRUE(menuAtLoopStart[1].contains(QString::fromStdString(other))) << menuAtLoopStart[1].toStdString();
}
