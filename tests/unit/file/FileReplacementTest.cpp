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
int g_failingFsync = 0;  // that fsync (1 = the first) fails with g_fsyncError
int g_fsyncError = EIO;
bool g_renameFails = false;
int g_fchmodError = 0;           // fchmod fails with it
bool g_fchownRefused = false;    // fchown fails with EPERM, as for a user who is not root

std::string PathOf(int fd) {
  char path[PATH_MAX] = {};
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  return n > 0 ? std::string(path, std::size_t(n)) : "?";
}

int RecordingFsync(int fd) {
  g_record.push_back("fsync " + PathOf(fd));
  if (int(std::count_if(g_record.begin(), g_record.end(),
                        [](const std::string& s) { return s.rfind("fsync", 0) == 0; })) == g_failingFsync) {
    errno = g_fsyncError;
    return -1;
  }
  return file_replacement_testing::RealSystemCalls().fsync(fd);
}

int RecordingFchmod(int fd, mode_t mode) {
  if (g_fchmodError != 0) {
    errno = g_fchmodError;
    return -1;
  }
  return file_replacement_testing::RealSystemCalls().fchmod(fd, mode);
}

int RecordingFchown(int fd, uid_t owner, gid_t group) {
  g_record.push_back("fchown " + std::to_string(int(owner)) + ":" + std::to_string(int(group)));
  if (g_fchownRefused) {
    errno = EPERM;
    return -1;
  }
  return file_replacement_testing::RealSystemCalls().fchown(fd, owner, group);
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
    g_fsyncError = EIO;
    g_renameFails = false;
    g_fchmodError = 0;
    g_fchownRefused = false;
    previous_ = file_replacement_testing::SetSystemCalls({RecordingFsync, RecordingRename, RecordingFchmod, RecordingFchown});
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
    int fchmodError;
    int write;  // 0 writes, 1 returns FALSE, 2 raises a file error, 3 raises another exception
    int cause;  // of the file error raised; -1 for none
    long osError;
  } cases[] = {
      {"the new file cannot be flushed", 1, false, 0, 0, CFileException::hardIO, EIO},
      {"the rename fails", 0, true, 0, 0, CFileException::genericException, EXDEV},
      {"the old file's mode cannot be given", 0, false, EPERM, 0, CFileException::accessDenied, EPERM},
      {"the content is refused", 0, false, 0, 1, -1, 0},
      {"a file error while writing", 0, false, 0, 2, CFileException::diskFull, ENOSPC},
      {"another exception while writing", 0, false, 0, 3, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_record.clear();
    g_failingFsync = c.failingFsync;
    g_renameFails = c.renameFails;
    g_fchmodError = c.fchmodError;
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
// (new), but the disk did not confirm it, and the caller hears of it - unless
// the file system has no flush of folders to offer, which is no failure.
TEST_F(FileReplacementTest, AFolderThatCannotBeFlushedIsReportedAfterTheRename) {
  const struct {
    int error;
    bool reported;
  } cases[] = {{EIO, true}, {EINVAL, false}, {EROFS, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    WriteFileBytes(file_, old_);
    g_record.clear();
    g_failingFsync = 2;
    g_fsyncError = c.error;
    CFileException* raised = nullptr;
    BOOL result = FALSE;
    try {
      result = ReplaceFileContent(file_.c_str(), WriteNew);
    } catch (CFileException* e) {
      raised = e;
    }
    if (c.reported) {
      ASSERT_NE(raised, nullptr);
      EXPECT_EQ(raised->m_cause, CFileException::hardIO);
      EXPECT_EQ(raised->m_nOperation, CFileException::writing);
      raised->Delete();
    } else {
      EXPECT_EQ(raised, nullptr);
      EXPECT_TRUE(result);
    }
    const Bytes written = ReadFileBytes(file_);
    EXPECT_EQ(std::string(written.begin(), written.end()), "new content");
    EXPECT_EQ(Names(fileFolder_), std::vector<std::string>{"page.bmp"});
  }
}

// The replacement is the old file's in owner, group and mode; where the owner
// cannot be given (a user who is not root), the save goes on, without the
// set-user and set-group bits, which would be another's to give.
TEST_F(FileReplacementTest, TheReplacementKeepsTheOldOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  const struct {
    bool refused;
    mode_t mode;
    mode_t expected;
    uid_t expectedOwner;
  } cases[] = {
      {false, 04750, 04750, 65534},
      {true, 06750, 00750, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    WriteFileBytes(file_, old_);
    ASSERT_EQ(chown(file_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(file_.c_str(), c.mode), 0);
    g_fchownRefused = c.refused;
    ASSERT_TRUE(ReplaceFileContent(file_.c_str(), WriteNew));
    struct stat st {};
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.expectedOwner);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(Names(fileFolder_), std::vector<std::string>{"page.bmp"});
  }
}

}  // namespace
