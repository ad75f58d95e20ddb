// Files that go wrong under the reader, the document and Save As: a file that
// shrinks or grows between the length query and the read, read and write
// errors, a folder or a device or a pipe given as the file, a file without
// read permission, a file another program holds, Save As into a missing or
// read-only folder, a write that fails half-way and a full disk. Every time: a
// clear outcome, nothing leaked, and the user's files as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "support/DibBuilder.h"
#include "unit/faults/DocumentProbe.h"
#include "unit/faults/FaultyFile.h"

namespace fs = std::filesystem;

namespace {

Bytes Picture() { return DibBuilder::Info(37, 5, 1).SetPixel(0, 0, 1).SetPixel(36, 4, 1).BuildFile(); }

// The files in a folder, apart from the one named.
std::vector<std::string> OtherFiles(const std::string& folder, const std::string& except) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != except) names.push_back(entry.path().filename().string());
  }
  return names;
}

// While it lives the process acts as user "nobody" for file access, so that
// permissions hold even when the tests run as root. Active() is false when the
// identity cannot be changed.
class ActAsNobody {
 public:
  ActAsNobody() {
    if (geteuid() != 0) return;  // permissions hold for this user already
    changed_ = setegid(65534) == 0 && seteuid(65534) == 0;
    if (!changed_) Restore();
  }
  ~ActAsNobody() { Restore(); }
  ActAsNobody(const ActAsNobody&) = delete;
  ActAsNobody& operator=(const ActAsNobody&) = delete;
  bool Active() const { return changed_ || original_ != 0; }

 private:
  void Restore() {
    if (original_ == 0) {
      if (seteuid(0) != 0 || setegid(0) != 0) std::abort();  // the rest of the run depends on it
    }
  }
  uid_t original_ = geteuid();
  bool changed_ = false;
};

class FileFaultTest : public ::testing::Test {
 protected:
  LiveBlockCheck noLeaks_;
  MessageLog log_;
};

// ---- the reader under files that misbehave -------------------------------------------

TEST_F(FileFaultTest, FileThatShrinksBetweenLengthAndReadIsRefused) {
  const Bytes bytes = Picture();
  for (off_t newLength : {off_t(0), off_t(10), off_t(14), off_t(60), off_t(bytes.size() - 1)}) {
    SCOPED_TRACE("cut to " + std::to_string(newLength) + " of " + std::to_string(bytes.size()) + " bytes");
    TempFile file(bytes);
    ShrinkingFile shrinking(file.path(), newLength);
    HPACKEDDIB hDib = reinterpret_cast<HPACKEDDIB>(1);
    EXPECT_NO_THROW(hDib = ReadPackedDibFile(shrinking));
    EXPECT_EQ(hDib, nullptr);
  }
}

TEST_F(FileFaultTest, LengthThatDisagreesWithTheReadsGivesNullOrJustThatLength) {
  const Bytes bytes = Picture();
  {
    ScriptedFile longer(bytes);
    longer.reportedLength = DWORD(bytes.size() + 100);
    EXPECT_EQ(ReadPackedDibFile(longer), nullptr) << "fewer bytes delivered than the length promised";
  }
  {
    ScriptedFile huge(bytes);
    huge.reportedLength = 0xFFFFFFFFu;  // 4 GiB: refused by the allocation or by the short read
    EXPECT_EQ(ReadPackedDibFile(huge), nullptr);
  }
  {
    ScriptedFile tiny(bytes);
    tiny.reportedLength = 3;  // below the file header that is read all the same
    EXPECT_EQ(ReadPackedDibFile(tiny), nullptr);
  }
  {
    // Grown since the query: only the length queried is read; the rest is no
    // part of the block.
    ScriptedFile grown(bytes);
    grown.reportedLength = DWORD(bytes.size() - 8);
    HPACKEDDIB hDib = ReadPackedDibFile(grown);
    ASSERT_NE(hDib, nullptr);
    EXPECT_EQ(GlobalSize(hDib), bytes.size() - 8);
    const Bytes block = BlockBytes(hDib);
    EXPECT_EQ(Bytes(block.begin(), block.end() - 14), Bytes(bytes.begin() + 14, bytes.end() - 8));
    GlobalFree(hDib);
  }
}

TEST_F(FileFaultTest, ReadErrorPassesOnAsTheSameExceptionWithNothingLeft) {
  for (int failingRead : {1, 2}) {
    SCOPED_TRACE("read " + std::to_string(failingRead) + " fails");
    ScriptedFile file(Picture());
    file.failingRead = failingRead;
    CFileException* caught = nullptr;
    try {
      ReadPackedDibFile(file);
    } catch (CFileException* e) {
      caught = e;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught, file.raised);
    EXPECT_EQ(caught->m_cause, CFileException::hardIO);
    caught->Delete();
  }
  ScriptedFile file(Picture());
  file.lengthFails = true;
  try {
    ReadPackedDibFile(file);
    ADD_FAILURE() << "the length query's error did not pass on";
  } catch (CFileException* e) {
    e->Delete();
  }
}

// ---- the document given files it cannot read --------------------------------------------

// Opens path in a document that shows a picture, expecting a file error: the
// cause, and a message that names the file. The document is Empty afterwards.
void ExpectOpenError(const std::string& path, int cause, const char* words) {
  ProbeDoc doc;
  TempFile previous(Picture());
  ASSERT_TRUE(doc.OnOpenDocument(previous.c_str()));
  doc.ReduceImage(2.0);
  CFileException* caught = nullptr;
  try {
    doc.OnOpenDocument(path.c_str());
  } catch (CFileException* e) {
    caught = e;
  }
  ASSERT_NE(caught, nullptr) << "no file error for " << path;
  EXPECT_EQ(caught->m_cause, cause);
  const std::string text = caught->GetErrorMessage().str();
  EXPECT_NE(text.find(path), std::string::npos) << text;
  EXPECT_NE(text.find(words), std::string::npos) << text;
  caught->Delete();
  EXPECT_TRUE(doc.IsEmpty()) << "the former picture is released even when the open fails";
}

TEST_F(FileFaultTest, FileThatVanishedBeforeTheOpenIsAFileError) {
  TempFile file(Picture());
  ASSERT_EQ(std::remove(file.c_str()), 0);
  ExpectOpenError(file.path(), CFileException::fileNotFound, "does not exist");
}

TEST_F(FileFaultTest, FolderGivenAsTheFileIsAFileError) {
  TempFile folder;
  ExpectOpenError(folder.folder(), CFileException::accessDenied, "folder");
}

TEST_F(FileFaultTest, FileWithoutReadPermissionIsAFileError) {
  TempFile file(Picture());
  ASSERT_EQ(chmod(file.folder().c_str(), 0755), 0);
  ASSERT_EQ(chmod(file.c_str(), 0000), 0);
  ActAsNobody nobody;
  if (!nobody.Active()) GTEST_SKIP() << "running as root and cannot act as another user: permissions do not hold";
  ExpectOpenError(file.path(), CFileException::accessDenied, "permission denied");
}

TEST_F(FileFaultTest, FileThatAnotherProgramIsWritingIsAFileError) {
  TempFile file(Picture());
  const int writer = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
  ExpectOpenError(file.path(), CFileException::sharingViolation, "another program");
  close(writer);
  EXPECT_EQ(file.Read(), Picture()) << "the file itself is untouched";
}

// A read that the system itself fails: the process's own memory at address 0
// gives EIO. The error passes on from the reader through the open.
TEST_F(FileFaultTest, ReadErrorOfTheSystemPassesOnAsAFileError) {
  const int probe = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (probe < 0) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  close(probe);
  ExpectOpenError("/proc/self/mem", CFileException::hardIO, "read error");
}

// A length that the 32-bit length query cannot hold is refused, not wrapped:
// 4 GiB + 62 bytes must not be read as a 62-byte file.
TEST_F(FileFaultTest, FileOf4GiBOrMoreIsAFileError) {
  Bytes small = Picture();
  small.resize(62);
  TempFile file(small);
  ASSERT_EQ(truncate(file.c_str(), (off_t(1) << 32) + 62), 0) << "no sparse file of 4 GiB here";
  ExpectOpenError(file.path(), CFileException::invalidFile, "too large");
}

// Ends a wait that must never happen: should an open or a read block on a
// pipe, after a minute (far beyond any loaded machine's slowest open) the
// guard closes the pipe's writing end (the read then ends) and records that
// it had to. A regression so fails instead of hanging.
class HangGuard {
 public:
  explicit HangGuard(std::function<void()> release) : release_(std::move(release)) {
    thread_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_cv_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
        fired_ = true;
        release_();
      }
    });
  }
  // Ends the guard; true when it had to release a wait.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    thread_.join();
    return fired_;
  }

 private:
  std::function<void()> release_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// Pipes, sockets and devices, also reached through a link: the file object
// and the document's open refuse each at once with a file error that names it
// and says it is not a regular file; nothing is read, nothing waits.
TEST_F(FileFaultTest, SpecialFilesAreRefusedAtOnceAsNotRegularFiles) {
  TempFile folder;
  const std::string fifoWithWriter = folder.folder() + "/busy-pipe.bmp";
  const std::string fifo = folder.folder() + "/pipe.bmp";
  const std::string socketPath = folder.folder() + "/socket.bmp";
  const std::string linkToZero = folder.folder() + "/zero.bmp";
  ASSERT_EQ(mkfifo(fifoWithWriter.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", linkToZero.c_str()), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // Both ends in one descriptor: a writer holds the pipe open, and a read
  // from it would wait for bytes that never come.
  std::atomic<int> writer{open(fifoWithWriter.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
  ASSERT_GE(writer.load(), 0);
  HangGuard guard([&] {
    const int fd = writer.exchange(-1);
    if (fd >= 0) close(fd);
  });

  for (const std::string& path :
       {fifoWithWriter, fifo, socketPath, std::string("/dev/zero"), std::string("/dev/null"), linkToZero}) {
    SCOPED_TRACE(path);
    const std::string message = "Cannot open \"" + path + "\": it is not a regular file.";
    for (UINT flags : {UINT(CFile::modeRead | CFile::shareDenyWrite), UINT(CFile::modeReadWrite)}) {
      CFile file;
      CFileException error;
      EXPECT_FALSE(file.Open(path.c_str(), flags, &error)) << flags;
      EXPECT_FALSE(file.IsOpen());
      EXPECT_EQ(error.m_cause, CFileException::notRegularFile);
      EXPECT_EQ(error.GetErrorMessage().str(), message);
    }
    // The document's open lets the file object's error pass to the framework,
    // which reports it like any other open failure.
    ProbeDoc doc;
    CFileException* caught = nullptr;
    try {
      doc.OnOpenDocument(path.c_str());
    } catch (CFileException* e) {
      caught = e;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->m_cause, CFileException::notRegularFile);
    EXPECT_EQ(caught->GetErrorMessage().str(), message);
    caught->Delete();
    EXPECT_TRUE(doc.IsEmpty());
  }
  EXPECT_FALSE(guard.Finish()) << "a read waited on a pipe";
  EXPECT_TRUE(log_.messages.empty()) << "the document itself shows nothing: the framework reports the error";
  if (writer >= 0) close(writer);
  close(listener);
  for (const std::string& path : {fifoWithWriter, fifo, socketPath, linkToZero}) std::remove(path.c_str());
}

// ---- Save As where it cannot be done ------------------------------------------------------

class SaveFaultTest : public FileFaultTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_.OnOpenDocument(opened_.c_str()));
    doc_.ReduceImage(2.0);
  }
  // Save As to path fails with one message that names the file and holds `words`.
  void ExpectSaveRefused(const std::string& path, const char* words) {
    log_.messages.clear();
    EXPECT_FALSE(doc_.OnSaveDocument(path.c_str()));
    ASSERT_EQ(log_.messages.size(), 1u);
    const std::string& text = log_.messages[0].text;
    EXPECT_NE(text.find("\"" + fs::path(path).filename().string() + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(words), std::string::npos) << text;
    EXPECT_TRUE(doc_.IsReduced()) << "a failed save changes nothing in the document";
  }

  TempFile opened_{Picture()};
  ProbeDoc doc_;
};

TEST_F(SaveFaultTest, MissingFolderIsRefusedAndNothingIsMade) {
  TempFile folder;
  ExpectSaveRefused(folder.folder() + "/no such folder/copy.bmp", "does not exist");
  EXPECT_TRUE(OtherFiles(folder.folder(), "").empty());
}

TEST_F(SaveFaultTest, ReadOnlyFolderIsRefusedAndTheFileThereIsUntouched) {
  const Bytes theirs = DibBuilder::Info(3, 3, 24).BuildFile();
  TempFile target(theirs);
  ASSERT_EQ(chmod(target.folder().c_str(), 0555), 0);
  {
    ActAsNobody nobody;
    if (!nobody.Active()) {
      chmod(target.folder().c_str(), 0700);
      GTEST_SKIP() << "running as root and cannot act as another user: permissions do not hold";
    }
    ExpectSaveRefused(target.path(), "permission denied");
  }
  ASSERT_EQ(chmod(target.folder().c_str(), 0700), 0);
  EXPECT_EQ(target.Read(), theirs);
  EXPECT_TRUE(OtherFiles(target.folder(), "picture.bmp").empty());
}

// A file system mounted read-only (a private mount in a child of its own,
// where the system lets a test mount one): said to be read-only, not
// "permission denied", for the file there and for a new file beside it.
TEST_F(SaveFaultTest, ReadOnlyFileSystemIsSaidToBeSo) {
  TempFile folder;
  const std::string mountPoint = folder.folder() + "/mounted";
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (unshare(CLONE_NEWNS | (geteuid() == 0 ? 0 : CLONE_NEWUSER)) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
      _exit(2);
    }
    const std::string existing = mountPoint + "/there.bmp";
    if (!WriteFileBytes(existing, Bytes(10, 1)) ||
        mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      _exit(2);
    }
    std::string texts;
    for (const std::string& path : {existing, mountPoint + "/new.bmp"}) {
      log_.messages.clear();
      texts += doc_.OnSaveDocument(path.c_str()) ? "saved" : log_.messages.empty() ? "silent" : log_.messages[0].text;
      texts += '\n';
    }
    const bool sent = write(report[1], texts.data(), texts.size()) == ssize_t(texts.size());
    _exit(sent ? 0 : 3);
  }
  close(report[1]);
  ASSERT_GT(child, 0);
  std::string texts;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) texts.append(buffer, std::size_t(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  rmdir(mountPoint.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no private read-only mount can be made here";
  ASSERT_EQ(WEXITSTATUS(status), 0) << texts;
  const std::size_t first = texts.find('\n');
  ASSERT_NE(first, std::string::npos) << texts;
  for (const std::string& text : {texts.substr(0, first), texts.substr(first + 1)}) {
    EXPECT_NE(text.find("the file system is read-only"), std::string::npos) << text;
    EXPECT_EQ(text.find("permission denied"), std::string::npos) << text;
  }
}

TEST_F(SaveFaultTest, FolderInTheWayIsRefusedAndLeftAsItWas) {
  TempFile folder;
  const std::string inTheWay = folder.folder() + "/copy.bmp";
  ASSERT_EQ(mkdir(inTheWay.c_str(), 0700), 0);
  ExpectSaveRefused(inTheWay, "folder");
  EXPECT_TRUE(fs::is_directory(inTheWay));
  EXPECT_TRUE(fs::is_empty(inTheWay));
  EXPECT_EQ(OtherFiles(folder.folder(), "copy.bmp").size(), 0u) << "no temporary file is left behind";
  rmdir(inTheWay.c_str());
}

// The system refuses to let any file grow past a few bytes (a file-size limit),
// so the write fails part-way as on a full disk: the file that was there is
// byte for byte as before and no temporary file is left.
TEST_F(SaveFaultTest, WriteThatFailsPartWayLeavesTheFileThereAsItWas) {
  const Bytes theirs(3000, 0x5A);
  TempFile target(theirs);
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 20;  // the 14-byte file header fits, the bitmap does not
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  log_.messages.clear();
  const BOOL saved = doc_.OnSaveDocument(target.c_str());
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(saved);
  ASSERT_EQ(log_.messages.size(), 1u);
  EXPECT_NE(log_.messages[0].text.find("\"picture.bmp\""), std::string::npos) << log_.messages[0].text;
  EXPECT_EQ(target.Read(), theirs);
  EXPECT_TRUE(OtherFiles(target.folder(), "picture.bmp").empty()) << "no temporary file is left behind";
}

// A real full disk: the writer's error is the system's "no space", raised as
// the same exception object after the block is unlocked.
TEST_F(SaveFaultTest, FullDiskRaisesDiskFullFromTheWriter) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
  CFile full("/dev/full", CFile::modeWrite | CFile::shareDenyNone);
  CFileException* caught = nullptr;
  try {
    WritePackedDibFile(doc_.Source(), full);
  } catch (CFileException* e) {
    caught = e;
  }
  ASSERT_NE(caught, nullptr);
  EXPECT_EQ(caught->m_cause, CFileException::diskFull);
  EXPECT_NE(caught->GetErrorMessage().str().find("disk is full"), std::string::npos);
  caught->Delete();
  EXPECT_EQ(global_memory::LockCount(doc_.Source()), 0u);

  for (int failingWrite : {1, 2}) {
    SCOPED_TRACE("write " + std::to_string(failingWrite) + " fails");
    ScriptedFile file;
    file.failingWrite = failingWrite;
    CFileException* same = nullptr;
    try {
      WritePackedDibFile(doc_.Source(), file);
    } catch (CFileException* e) {
      same = e;
    }
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same, file.raised);
    same->Delete();
    EXPECT_EQ(global_memory::LockCount(doc_.Source()), 0u);
  }
}

TEST_F(SaveFaultTest, SaveAsOntoTheOpenFileReplacesItWhole) {
  log_.messages.clear();
  ASSERT_TRUE(doc_.OnSaveDocument(opened_.c_str()));
  EXPECT_TRUE(log_.messages.empty());
  // The picture as it was opened; the writer fills in biSizeImage (5 rows of 8 bytes).
  Bytes expected = Picture();
  WriteField<DWORD>(expected.data() + 14 + 20, 40);
  EXPECT_EQ(opened_.Read(), expected);
  EXPECT_TRUE(OtherFiles(opened_.folder(), "picture.bmp").empty());
}

}  // namespace
