/*
 * Runs CFile against real files, links, a pipe and a device, then checks how system errors become
 * causes and messages. Failures arrive as CFileException pointers thrown by the call, and whoever
 * catches one must call Delete on it. Open is the exception to this: given an exception object it
 * fills that and returns FALSE. The locking tests depend on how long each CFile lives, since an
 * open file holds its lock until it is closed or destroyed.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "framework/core/File.h"
#include "framework/win32/GlobalMemory.h"
#include "support/DibBuilder.h"

namespace {

class FileTest : public ::testing::Test {
 protected:
  LiveBlockCheck noLeaks_;
};

// Opens path with the flags and returns the exception raised, or nullptr.
CFileException* OpenError(const std::string& path, UINT flags) {
  try {
    // The constructor reports failure by throwing, and the pointer passes to the caller, who must
    // Delete it. On success the local file is destroyed on return, so a successful probe leaves
    // neither a descriptor nor a lock behind.
    CFile file(path.c_str(), flags);
    return nullptr;
  } catch (CFileException* e) {
    return e;
  }
}

// Counts the entries of /proc/self/fd. The figure includes the two dot entries and the descriptor
// opendir itself uses, so only the difference between two calls means anything.
std::size_t OpenDescriptorCount() {
  std::size_t n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++n;
    closedir(dir);
  }
  return n;
}

TEST_F(FileTest, OpenFailuresRaiseAFileExceptionNamingTheFile) {
  // Made without bytes, so its path names no file yet, while its folder does exist. The first
  // three cases need exactly that.
  TempFile folder;
  TempFile plain(Bytes{1, 2, 3});
  const struct {
    const char* name;
    std::string path;
    UINT flags;
    int cause;
    std::string message;
  } cases[] = {
      {"missing file", folder.path(), CFile::modeRead | CFile::shareDenyWrite, CFileException::fileNotFound,
       "Cannot open \"" + folder.path() + "\": the file does not exist."},
      {"directory", folder.folder(), CFile::modeRead | CFile::shareDenyWrite, CFileException::accessDenied,
       "Cannot open \"" + folder.folder() + "\": it is a folder, not a file."},
      {"directory for writing", folder.folder(), CFile::modeCreate | CFile::modeWrite,
       CFileException::accessDenied, "Cannot open \"" + folder.folder() + "\": it is a folder, not a file."},
      {"path through a file", plain.path() + "/x.bmp", CFile::modeRead, CFileException::badPath,
       "Cannot open \"" + plain.path() + "/x.bmp\": the path is not valid."},
      {"empty path", "", CFile::modeRead, CFileException::fileNotFound,
       "Cannot open the file: the file does not exist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFileException* e = OpenError(c.path, c.flags);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_cause, c.cause);
    EXPECT_EQ(e->m_strFileName, c.path.c_str());
    EXPECT_EQ(e->GetErrorMessage(), c.message.c_str());
    e->Delete();

    // The same failure by the other route: Open returns FALSE and fills the caller's object with
    // the same cause. That object is a local, so there is nothing to Delete.
    CFile file;
    CFileException filled;
    EXPECT_FALSE(file.Open(c.path.c_str(), c.flags, &filled));
    EXPECT_EQ(filled.m_cause, c.cause);
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST_F(FileTest, NoPermissionIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not stop root";
  TempFile file(Bytes{1});
  // Mode 0 takes the read right from the owner too, so the open fails although the file is there.
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  CFileException* e = OpenError(file.path(), CFile::modeRead | CFile::shareDenyWrite);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_cause, CFileException::accessDenied);
  EXPECT_EQ(e->GetErrorMessage(), ("Cannot open \"" + file.path() + "\": permission denied.").c_str());
  e->Delete();
}

TEST_F(FileTest, ReadDeliversUpToTheCountAndZeroAtTheEnd) {
  TempFile temp(Bytes{'B', 'M', 3, 4, 5});
  CFile file(temp.c_str(), CFile::modeRead | CFile::shareDenyWrite);
  BYTE buffer[14] = {};
  // The position moves from 0 to 2 here. The next read asks for 14 but gets the 3 bytes left,
  // placed from the start of the buffer, and reads at the end give 0 rather than an exception.
  EXPECT_EQ(file.Read(buffer, 2), 2u);
  EXPECT_EQ(file.GetLength(), 5u) << "whatever the position";
  EXPECT_EQ(file.Read(buffer, 14), 3u);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(buffer[2], 5);
  EXPECT_EQ(file.Read(buffer, 14), 0u);
  EXPECT_EQ(file.Read(buffer, 0), 0u);
}

// A file object over a descriptor the test made, since a pipe is not opened
// by name.
class DescriptorFile : public CFile {
 public:
  // Sets the inherited descriptor directly, so no path is opened and no share flag comes into
  // play.
  explicit DescriptorFile(int fd) { m_fd = fd; }
};

TEST_F(FileTest, ReadGathersShortReadsUntilTheCountOrTheEnd) {
  // A pipe delivers what has been written so far: the second half comes
  // later, and one Read must still return both.
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  DescriptorFile file(ends[0]);
  const int writeEnd = ends[1];
  std::thread writer([&] {
    EXPECT_EQ(write(writeEnd, "BMab", 4), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(write(writeEnd, "cdefgh", 6), 6);
    // Closing gives the reader its end of file. Without it the second Read, which asks for 20
    // bytes when 2 are left, would wait for ever.
    close(writeEnd);
  });
  char buffer[20] = {};
  // The first write supplies only 4 of the 8 bytes, so Read has to go on until the second write.
  // Of the 10 bytes sent, "gh" remains for the next call.
  EXPECT_EQ(file.Read(buffer, 8), 8u);
  EXPECT_EQ(std::string(buffer, 8), "BMabcdef");
  EXPECT_EQ(file.Read(buffer, 20), 2u);
  // The thread uses writeEnd by reference and a joinable std::thread must not be destroyed, so the
  // join has to come before the end of the test.
  writer.join();
}

TEST_F(FileTest, LengthsOf4GiBAndMoreAreRefusedNotWrapped) {
  const struct {
    std::uint64_t length;
    // GetLength gives a 32-bit DWORD, so 0xFFFFFFFF is the largest length it can return. Cut to 32
    // bits, 0x100000000 would become 0 and 0x100000000 + 78 would become 78, which looks like a
    // believable small file.
    bool refused;
  } cases[] = {{0xFFFFFFFFull, false}, {0x100000000ull, true}, {0x100000000ull + 78, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    TempFile temp(Bytes{'B', 'M'});
    ASSERT_EQ(truncate(temp.c_str(), off_t(c.length)), 0);  // sparse: no space used
    CFile file(temp.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    if (!c.refused) {
      EXPECT_EQ(file.GetLength(), DWORD(c.length));
      continue;
    }
    try {
      file.GetLength();
      // Reached only when GetLength returns. Without this line a missing exception would let the
      // case pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
      EXPECT_EQ(e->m_cause, CFileException::invalidFile);
      EXPECT_EQ(e->GetErrorMessage(),
                ("Cannot read \"" + temp.path() + "\": the file is too large (4 GB or more).").c_str());
      e->Delete();
    }
  }
}

TEST_F(FileTest, WriteCreatesOrTruncatesAndWritesEveryByte) {
  // The 100 old bytes are longer than the 5 written, so any that survived the open would show in
  // the final comparison.
  TempFile temp(Bytes(100, 0xEE));
  {
    CFile file(temp.c_str(), CFile::modeCreate | CFile::modeWrite);
    file.Write("BM", 2);
    file.Write("xyz", 3);
    // A null pointer is accepted when the count is 0, and nothing is added to the file.
    file.Write(nullptr, 0);
    file.Flush();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    file.Close();  // a second close does nothing
  }
  EXPECT_EQ(temp.Read(), (Bytes{'B', 'M', 'x', 'y', 'z'}));

  TempFile fresh;
  { CFile file(fresh.c_str(), CFile::modeCreate | CFile::modeWrite); }
  // Opening with modeCreate is enough to make the file; no Write is needed.
  EXPECT_EQ(ReadFileBytes(fresh.path()).size(), 0u);
  struct stat st;
  EXPECT_EQ(stat(fresh.c_str(), &st), 0) << "created";
}

TEST_F(FileTest, CreateNewNeverOpensANameThatIsTaken) {
  TempFile folder;
  const std::string existing = folder.folder() + "/existing.bmp";
  // A link whose target does not exist. The name is taken, yet a create that followed the link
  // would succeed and make not-yet.bmp, so this case tells an exclusive create from a plain one.
  const std::string dangling = folder.folder() + "/dangling.bmp";
  const std::string linkTarget = folder.folder() + "/not-yet.bmp";
  ASSERT_TRUE(WriteFileBytes(existing, Bytes{7, 7}));
  ASSERT_EQ(symlink(linkTarget.c_str(), dangling.c_str()), 0);
  const UINT flags = CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite;
  for (const std::string& path : {existing, dangling}) {
    SCOPED_TRACE(path);
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path.c_str(), flags, &error));
    // Both names must fail for the same reason, that the entry exists, whether it is a file or a
    // link leading nowhere.
    EXPECT_EQ(error.m_lOsError, EEXIST);
  }
  EXPECT_EQ(ReadFileBytes(existing), (Bytes{7, 7})) << "not truncated";
  EXPECT_NE(access(linkTarget.c_str(), F_OK), 0) << "the link was not followed";
  {
    // The same flags succeed on a free name. The block closes the file before its content is read
    // back.
    CFile fresh(folder.path().c_str(), flags);
    fresh.Write("BM", 2);
  }
  EXPECT_EQ(folder.Read(), (Bytes{'B', 'M'}));
  std::remove(existing.c_str());
  std::remove(dangling.c_str());
}

TEST_F(FileTest, ReadAndWriteErrorsRaiseWithPlainWords) {
  // On Linux this device refuses data with ENOSPC, which gives a full disk without filling one.
  // Where it is not available, this part is passed over.
  if (access("/dev/full", W_OK) == 0) {
    CFile full("/dev/full", CFile::modeWrite);
    try {
      full.Write("BM", 2);
      ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
      EXPECT_EQ(e->m_cause, CFileException::diskFull);
      EXPECT_EQ(e->m_lOsError, ENOSPC);
      EXPECT_EQ(e->GetErrorMessage(), "Cannot write \"/dev/full\": the disk is full.");
      e->Delete();
    }
  }
  TempFile temp(Bytes{1, 2, 3});
  // The open itself succeeds; it is the read that the system refuses, because the descriptor is
  // for writing only.
  CFile writeOnly(temp.c_str(), CFile::modeWrite);
  char buffer[4];
  try {
    writeOnly.Read(buffer, 4);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->GetErrorMessage(), ("A read error occurred while reading \"" + temp.path() + "\".").c_str());
    e->Delete();
  }
  // writeOnly is still open here, so this also relies on modeRead without a share flag not being
  // kept out by an open writer.
  CFile readOnly(temp.c_str(), CFile::modeRead);
  try {
    readOnly.Write("x", 1);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->GetErrorMessage(), ("A write error occurred while writing \"" + temp.path() + "\".").c_str());
    e->Delete();
  }
}

TEST_F(FileTest, DenyWriteKeepsCooperatingWritersOut) {
  TempFile temp(Bytes{'B', 'M', 1, 2});
  // Denying writers amounts to a shared lock: any number of such readers can hold it together, but
  // an exclusive request fails while one of them does.
  CFile reader(temp.c_str(), CFile::modeRead | CFile::shareDenyWrite);

  // Another reader that denies writing is welcome.
  CFile secondReader(temp.c_str(), CFile::modeRead | CFile::shareDenyWrite);

  // A writer (ours, or any program that takes an exclusive lock) is not, and
  // the file is not emptied by the refused open.
  CFileException* e = OpenError(temp.path(), CFile::modeCreate | CFile::modeWrite);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
  EXPECT_EQ(e->GetErrorMessage(), ("Cannot open \"" + temp.path() + "\": another program is using it.").c_str());
  e->Delete();
  EXPECT_EQ(temp.Read().size(), 4u);
  // The lock is advisory, so a plain open for writing succeeds. Only the request for an exclusive
  // lock below is turned down.
  int fd = open(temp.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);

  // shareDenyNone writers take no lock.
  CFile unlocked(temp.c_str(), CFile::modeWrite | CFile::shareDenyNone);
  // Both readers still hold their locks at this point, so shareDenyWrite keeps out only those who
  // ask for a lock themselves.
  EXPECT_TRUE(unlocked.IsOpen());
}

TEST_F(FileTest, AnExclusiveHolderKeepsDenyWriteReadersOut) {
  TempFile temp(Bytes{'B', 'M'});
  CFile holder(temp.c_str(), CFile::modeReadWrite | CFile::shareExclusive);
  CFileException* e = OpenError(temp.path(), CFile::modeRead | CFile::shareDenyWrite);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
  e->Delete();
  // Closing releases the lock, so the open that was just refused now succeeds. The holder object
  // itself is still alive, which shows that Close alone is enough.
  holder.Close();
  EXPECT_EQ(OpenError(temp.path(), CFile::modeRead | CFile::shareDenyWrite), nullptr);
}

TEST_F(FileTest, DestructionClosesTheFile) {
  TempFile temp(Bytes{'B', 'M'});
  // Taken after the temporary file is made, so that the CFile is the only thing that can change
  // the count.
  const std::size_t before = OpenDescriptorCount();
  {
    CFile file(temp.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(FileTest, AClosedFileRaisesRatherThanReading) {
  CFile file;
  char buffer[2];
  // Runs one action and tells whether it threw a CFileException, which it releases. An exception
  // of another type is not caught here and fails the test.
  auto raises = [](auto action) {
    try {
      action();
    } catch (CFileException* e) {
      e->Delete();
      return true;
    }
    return false;
  };
  EXPECT_TRUE(raises([&] { file.Read(buffer, 2); }));
  EXPECT_TRUE(raises([&] { file.GetLength(); }));
  EXPECT_TRUE(raises([&] { file.Write("x", 1); }));
}

TEST(FileExceptionTest, CausesForSystemErrors) {
  // EWOULDBLOCK is what a non-blocking flock gives when another holder is in the way, hence the
  // sharing violation. EPROTO stands for errors without a cause of their own, which become
  // genericException.
  const struct {
    int osError;
    int cause;
  } cases[] = {
      {ENOENT, CFileException::fileNotFound},   {ENOTDIR, CFileException::badPath},
      {ENAMETOOLONG, CFileException::badPath},  {EACCES, CFileException::accessDenied},
      {EISDIR, CFileException::accessDenied},   {EROFS, CFileException::accessDenied},
      {EMFILE, CFileException::tooManyOpenFiles}, {EWOULDBLOCK, CFileException::sharingViolation},
      {ENOSPC, CFileException::diskFull},       {EDQUOT, CFileException::diskFull},
      {EFBIG, CFileException::invalidFile},     {EIO, CFileException::hardIO},
      {EPROTO, CFileException::genericException},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CFileException::OsErrorToCause(c.osError), c.cause) << c.osError;
  }
}

TEST(FileExceptionTest, MessagesSayWhatWentWrongInPlainWords) {
  const struct {
    // The sentence is built from cause, operation and name. With no operation given it speaks of
    // opening, a generic cause takes the system's own text for the error, and with error -1 and no
    // name only "Cannot open the file." is left.
    CFileException error;
    const char* message;
  } cases[] = {
      {CFileException(CFileException::accessDenied, EACCES, "/home/a/page.bmp"),
       "Cannot open \"/home/a/page.bmp\": permission denied."},
      {CFileException(CFileException::hardIO, EIO, "/home/a/page.bmp", CFileException::reading),
       "A read error occurred while reading \"/home/a/page.bmp\"."},
      {CFileException(CFileException::diskFull, ENOSPC, "/a.bmp", CFileException::closing),
       "Cannot close \"/a.bmp\": the disk is full."},
      {CFileException(CFileException::genericException, EPROTO, "/a.bmp"),
       "Cannot open \"/a.bmp\": Protocol error."},
      {CFileException(CFileException::genericException, -1, nullptr), "Cannot open the file."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.GetErrorMessage(), c.message);
}

}  // namespace
