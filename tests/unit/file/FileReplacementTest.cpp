// The framework's file replacement: the order in which it makes its work last
// (the new file flushed before the rename, the folder after it), and every
// failing step leaving the target as it was with no new file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/File.h"
#include "framework/core/FileReplacement.h"
#include "framework/core/FileReplacementTesting.h"
#include "support/DibBuilder.h"

namespace fs = std::filesystem;
using file_replacement_testing::SystemCalls;

namespace {

// What each seam call was given, files named by their path.
std::vector<std::string> g_record;
int g_failingFsync = 0;  // that fsync (1 = the first) fails with EIO
bool g_renameFails = false;

std::string PathOf(int fd) {
  char path[PATH_MAX] = {};
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  return n > 0 ? std::string(path, std::size_t(n)) : "?";
}

int RecordingFsync(int fd) {
  g_record.push_back("fsync " + PathOf(fd));
  if (int(std::count_if(g_record.begin(), g_record.end(),
                        [](const std::string& s) { return s.rfind("fsync", 0) == 0; })) == g_failingFsync) {
    errno = EIO;
    return -1;
  }
  return file_replacement_testing::RealSystemCalls().fsync(fd);
}

int RecordingRename(const char* from, const char* to) {
  g_record.push_back(std::string("rename ") + from + " -> " + to);
  if (g_renameFails) {
    errno = EXDEV;
    return -1;
  }
  return file_replacement_testing::RealSystemCalls().rename(from, to);
}

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_record.clear();
    g_failingFsync = 0;
    g_renameFails = false;
    previous_ = file_replacement_testing::SetSystemCalls({RecordingFsync, RecordingRename});
    // A link in one folder to the file in another, so that "beside the
    // target" and "its folder" mean the file's, not the link's.
    linkFolder_ = root_.folder() + "/links";
    fileFolder_ = root_.folder() + "/files";
    fs::create_directory(linkFolder_);
    fs::create_directory(fileFolder_);
    // Canonical, as /proc names the open files.
    fileFolder_ = fs::canonical(fileFolder_).string();
    file_ = fileFolder_ + "/page.bmp";
    link_ = linkFolder_ + "/page.bmp";
    WriteFileBytes(file_, old_);
    fs::create_symlink(file_, link_);
  }
  void TearDown() override {
    file_replacement_testing::SetSystemCalls(previous_);
    fs::remove_all(root_.folder());
  }
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }
  static BOOL WriteNew(CFile& file) {
    file.Write("new content", 11);
    return TRUE;
  }

  LiveBlockCheck noLeaks_;
  TempFile root_;
  SystemCalls previous_{};
  std::string linkFolder_, fileFolder_, file_, link_;
  const Bytes old_ = Bytes(100, 'o');
};

TEST_F(FileReplacementTest, TheNewFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
  std::string temporary;
  ASSERT_TRUE(ReplaceFileContent(link_.c_str(), [&](CFile& file) {
    temporary = file.GetFilePath().str();
    return WriteNew(file);
  }));
  EXPECT_EQ(fs::path(temporary).parent_path(), fileFolder_) << "beside the file, not the link";
  const std::vector<std::string> expected = {
      "fsync " + temporary,
      "rename " + temporary + " -> " + file_,
      "fsync " + fileFolder_,
  };
  EXPECT_EQ(g_record, expected);
  const Bytes written = ReadFileBytes(file_);
  EXPECT_EQ(std::string(written.begin(), written.end()), "new content");
  EXPECT_TRUE(fs::is_symlink(link_));
  EXPECT_EQ(Names(fileFolder_), std::vector<std::string>{"page.bmp"});
}

TEST_F(FileReplacementTest, EveryFailingStepLeavesTheTargetAsItWasAndNoNewFile) {
  struct NotAFileError : std::runtime_error {
    NotAFileError() : std::runtime_error("not a file error") {}
  };
  const struct {
    const char* name;
    int failingFsync;
    bool renameFails;
    int write;  // 0 writes, 1 returns FALSE, 2 raises a file error, 3 raises another exception
    int cause;  // of the file error raised; -1 for none
    long osError;
  } cases[] = {
      {"the new file cannot be flushed", 1, false, 0, CFileException::hardIO, EIO},
      {"the rename fails", 0, true, 0, CFileException::genericException, EXDEV},
      {"the content is refused", 0, false, 1, -1, 0},
      {"a file error while writing", 0, false, 2, CFileException::diskFull, ENOSPC},
      {"another exception while writing", 0, false, 3, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_record.clear();
    g_failingFsync = c.failingFsync;
    g_renameFails = c.renameFails;
    CFileException* raised = nullptr;
    BOOL result = TRUE;
    try {
      result = ReplaceFileContent(link_.c_str(), [&](CFile& file) -> BOOL {
        file.Write("partial", 7);
        if (c.write == 1) return FALSE;
        if (c.write == 2) throw new CFileException(CFileException::diskFull, ENOSPC, file.GetFilePath());
        if (c.write == 3) throw NotAFileError();
        return TRUE;
      });
    } catch (CFileException* e) {
      raised = e;
    } catch (const NotAFileError&) {
      result = FALSE;
    }
    if (c.cause < 0) {
      EXPECT_EQ(raised, nullptr);
      EXPECT_FALSE(result);
    } else {
      ASSERT_NE(raised, nullptr);
      EXPECT_EQ(raised->m_cause, c.cause);
      EXPECT_EQ(raised->m_lOsError, c.osError);
      EXPECT_EQ(raised->m_strFileName, link_.c_str()) << "named as the user named it";
      raised->Delete();
    }
    EXPECT_EQ(ReadFileBytes(file_), old_);
    EXPECT_TRUE(fs::is_symlink(link_));
    EXPECT_EQ(Names(fileFolder_), std::vector<std::string>{"page.bmp"});
  }
}

// The one failure after the rename: the folder's flush. The file is whole
// (new), but the disk did not confirm it, and the caller hears of it.
TEST_F(FileReplacementTest, AFolderThatCannotBeFlushedIsReportedAfterTheRename) {
  g_failingFsync = 2;
  CFileException* raised = nullptr;
  try {
    ReplaceFileContent(file_.c_str(), WriteNew);
  } catch (CFileException* e) {
    raised = e;
  }
  ASSERT_NE(raised, nullptr);
  EXPECT_EQ(raised->m_cause, CFileException::hardIO);
  EXPECT_EQ(raised->m_nOperation, CFileException::writing);
  raised->Delete();
  const Bytes written = ReadFileBytes(file_);
  EXPECT_EQ(std::string(written.begin(), written.end()), "new content");
  EXPECT_EQ(Names(fileFolder_), std::vector<std::string>{"page.bmp"});
}

}  // namespace
