// The recent-file list: its order and size, and its life in the settings store.
#include <filesystem>

#include "FrameworkFixture.h"

namespace framework_test {
namespace {

// Copies the entries into plain strings, so one comparison checks count, order and spelling
// together.
std::vector<std::string> Names(const CRecentFileList& list) {
  std::vector<std::string> names;
  for (const CString& name : list.GetNames()) names.push_back(name.str());
  return names;
}

TEST(RecentFileListTest, MostRecentFirstAtMostFourDuplicatesMoveUp) {
  CRecentFileList list(4);
  // Five paths go into a list of four: a.bmp, the oldest, drops off the end.
  for (const char* path : {"/p/a.bmp", "/p/b.bmp", "/p/c.bmp", "/p/d.bmp", "/p/e.bmp"}) list.Add(path);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"/p/e.bmp", "/p/d.bmp", "/p/c.bmp", "/p/b.bmp"}));

  // c.bmp moves from index 2 to the front; e and d each shift down one, and b stays last.
  list.Add("/p/c.bmp");
  EXPECT_EQ(Names(list), (std::vector<std::string>{"/p/c.bmp", "/p/e.bmp", "/p/d.bmp", "/p/b.bmp"}));
  // The same file named another way is the same entry.
  list.Add("/p/./x/../b.bmp");
  // Kept as a separate entry, the longer spelling would stand first and push /p/b.bmp out.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"/p/b.bmp", "/p/c.bmp", "/p/e.bmp", "/p/d.bmp"}));

  // An empty path adds nothing, and an index outside 0 to 3 yields an empty string.
  list.Add("");
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list[4], "");
  EXPECT_EQ(list[-1], "");
}

TEST(RecentFileListTest, RelativePathIsKeptAbsolute) {
  CRecentFileList list(4);
  list.Add("page.bmp");
  EXPECT_EQ(list[0], (std::filesystem::current_path() / "page.bmp").string().c_str());
}

TEST(RecentFileListTest, MenuTextsAreNumberedWithAmpersandsDoubled) {
  CRecentFileList list(4);
  list.Add("/p/b&w.bmp");
  list.Add("/p/a.bmp");
  std::vector<CString> texts = list.GetMenuTexts();
  ASSERT_EQ(texts.size(), 2u);
  // The single ampersand marks the digit as the menu's access key; one inside a name is doubled so
  // that it shows literally.
  EXPECT_EQ(texts[0], "&1 /p/a.bmp");
  EXPECT_EQ(texts[1], "&2 /p/b&&w.bmp");
}

TEST(RecentFileListTest, SurvivesThroughTheStoreAndDamagedEntriesAreLeftOut) {
  MemorySettingsStore store;
  {
    // The writing list is gone before the reading one exists, so the store alone carries the
    // names.
    CRecentFileList list(4);
    list.Add("/p/old.bmp");
    list.Add("/p/new.bmp");
    list.WriteList(store);
  }
  CRecentFileList read(4);
  read.ReadList(store);
  EXPECT_EQ(Names(read), (std::vector<std::string>{"/p/new.bmp", "/p/old.bmp"}));

  // A store edited by hand or by a broken program.
  const char* section = "Recent File List";
  store.WriteString(section, "File1", "");
  store.WriteString(section, "File2", "relative/x.bmp");
  store.WriteString(section, "File3", "/p/two\nlines.bmp");
  store.WriteString(section, "File4", "/p/good.bmp");
  store.WriteString(section, "File5", "/p/beyond-the-size.bmp");
  // Reading replaces the earlier contents, and a rejected entry does not stop the scan: File4 is
  // still reached after three bad ones, while File5 lies past the size of four.
  read.ReadList(store);
  EXPECT_EQ(Names(read), (std::vector<std::string>{"/p/good.bmp"}));
  store.WriteString(section, "File1", "/p/good.bmp");  // a repeat
  read.ReadList(store);
  EXPECT_EQ(Names(read), (std::vector<std::string>{"/p/good.bmp"}));
  store.WriteString(section, "File1", "/p/rub\x7Fout.bmp");  // DEL, a control character too
  read.ReadList(store);
  EXPECT_EQ(Names(read), (std::vector<std::string>{"/p/good.bmp"}));
  store.WriteString(section, "File1", "/p/good.bmp");

  // Writing back leaves no stale entry behind.
  read.WriteList(store);
  CString value;
  EXPECT_TRUE(store.ReadString(section, "File1", value));
  // The one surviving name moves from slot 4 to slot 1, so the old slots must be gone from the
  // store.
  EXPECT_FALSE(store.ReadString(section, "File2", value));
  EXPECT_FALSE(store.ReadString(section, "File4", value));
}

TEST(RecentFileListTest, MissingStoreEntriesReadAsAnEmptyList) {
  MemorySettingsStore store;
  CRecentFileList list(4);
  list.Add("/p/a.bmp");
  list.ReadList(store);
  EXPECT_EQ(list.GetCount(), 0);
}

class RecentFilesAcrossRunsTest : public FrameworkTest {};

TEST_F(RecentFilesAcrossRunsTest, OpenedFilesAreThereAfterARestart) {
  // Brings up the main frame that receives the drops below.
  app->OnFileNew();
  // After five drops the list is 5, 4, 3, 2; dropping 3 again gives 3, 5, 4, 2.
  for (const char* path : {"/p/1.bmp", "/p/2.bmp", "/p/3.bmp", "/p/4.bmp", "/p/5.bmp", "/p/3.bmp"}) {
    NativeEvents::FilesDropped(MainFrame(), {CString(path)});
  }
  Restart();  // ExitInstance writes the list back
  ASSERT_NE(app->GetRecentFileList(), nullptr);
  EXPECT_EQ(Names(*app->GetRecentFileList()),
            (std::vector<std::string>{"/p/3.bmp", "/p/5.bmp", "/p/4.bmp", "/p/2.bmp"}));
}

}  // namespace
}  // namespace framework_test
