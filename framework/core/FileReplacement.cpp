#include "framework/core/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "framework/core/File.h"
#include "framework/core/FileReplacementTesting.h"
#include "framework/core/ReplacementTemporaries.h"

namespace {

file_replacement_testing::SystemCalls g_calls = file_replacement_testing::RealSystemCalls();

// The new file, with its descriptor at hand for the permissions.
class NewFile : public CFile {
 public:
  int Descriptor() const { return m_fd; }
};

[[noreturn]] void Raise(int osError, const char* pathName) {
  throw new CFileException(CFileException::OsErrorToCause(osError), osError, pathName);
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that pathName names in the end: a symbolic link is followed, link
// after link, so that the file it points to gets the new content and the link
// stays a link. A name that does not exist yet (also a link's missing target)
// is where the new file goes.
std::string FinalTarget(const char* pathName) {
  std::string path = pathName;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      Raise(errno, pathName);
    }
    if (!S_ISLNK(st.st_mode)) return path;
    if (links == 40) Raise(ELOOP, pathName);  // as many as the system itself follows
    std::string target(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) Raise(errno, pathName);
    if (std::size_t(length) == target.size()) Raise(ENAMETOOLONG, pathName);  // grew meanwhile
    target.resize(std::size_t(length));
    // A relative link is read from the folder that holds it.
    path = !target.empty() && target.front() == '/' ? target : FolderOf(path) + target;
  }
}

// What the new file is to replace: nothing, or a regular file the user may
// write. A file made read-only is left as it is, though the folder would let
// it be replaced (and whoever may write anything: its owner alone could).
// Returns whether it exists, its mode in *mode.
bool CheckReplaceable(const std::string& target, const char* pathName, mode_t* mode) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    Raise(errno, pathName);
  }
  if (S_ISDIR(st.st_mode)) Raise(EISDIR, pathName);
  if (!S_ISREG(st.st_mode)) throw new CFileException(CFileException::notRegularFile, -1, pathName);
  if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    Raise(EACCES, pathName);
  }
  *mode = st.st_mode & 07777;
  return true;
}

// Creates the new file under a name no file has; a name taken in the meantime
// by another program is never opened, only passed over.
void CreateBeside(NewFile& file, std::string& temporary, const std::string& target, const char* pathName) {
  const UINT flags = CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite | CFile::shareExclusive;
  for (int attempt = 0; attempt < 64; ++attempt) {
    temporary = TemporaryNameBeside(target);
    CFileException error;
    if (file.Open(temporary.c_str(), flags, &error)) return;
    if (error.m_lOsError != EEXIST) Raise(int(error.m_lOsError), pathName);
  }
  Raise(EEXIST, pathName);
}

// The target's folder, for the clearing of stale new files and, after the
// rename, for the flush that makes the rename last; -1 when it cannot be
// opened (the creation of the new file then says why, or there is no flush).
class Folder {
 public:
  explicit Folder(const std::string& target) {
    const std::string::size_type slash = target.rfind('/');
    const std::string path = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~Folder() {
    if (fd_ >= 0) ::close(fd_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

// Flushes to the device; pipes, devices and some file systems cannot be
// flushed, and then there is nothing to wait for. The system's error otherwise.
int Flush(int fd) {
  if (g_calls.fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
  return errno;
}

// After a failure the new file is abandoned; an error closing it adds nothing.
void Abandon(NewFile& file, const std::string& temporary) {
  if (file.IsOpen()) {
    try {
      file.Close();
    } catch (CFileException* e) {
      e->Delete();
    }
  }
  ::unlink(temporary.c_str());
}

}  // namespace

BOOL ReplaceFileContent(const char* pathName, const std::function<BOOL(CFile& file)>& writeContent) {
  if (pathName == nullptr || *pathName == '\0') Raise(ENOENT, pathName);
  const std::string target = FinalTarget(pathName);
  mode_t oldMode = 0;
  const bool replacing = CheckReplaceable(target, pathName, &oldMode);
  Folder folder(target);
  // New files left by a save that was killed go now, before this one adds its own.
  if (folder.Descriptor() >= 0) RemoveStaleTemporaries(folder.Descriptor());
  NewFile file;
  std::string temporary;
  CreateBeside(file, temporary, target, pathName);

  // The replacement keeps the permissions of the file it replaces (a file the
  // user made unreadable for others stays so); a new file gets the usual ones.
  if (replacing) ::fchmod(file.Descriptor(), oldMode);

  try {
    if (!writeContent(file)) {
      Abandon(file, temporary);
      return FALSE;
    }
    // The content is on the disk before the name points to it, so that not
    // even a power cut leaves the target naming a partly written file. A full
    // disk may surface only at the flush or the close.
    if (const int error = Flush(file.Descriptor())) {
      throw new CFileException(CFileException::OsErrorToCause(error), error, pathName, CFileException::writing);
    }
    file.Close();
  } catch (CFileException* e) {
    Abandon(file, temporary);
    e->m_strFileName = pathName;  // the user knows the file by this name only
    throw;
  } catch (...) {
    Abandon(file, temporary);
    throw;
  }

  // The whole file is on the disk: now it takes the target's place.
  if (g_calls.rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Raise(error, pathName);
  }
  // And the folder's new entry is on the disk too. Should that fail the file
  // is whole, old or new, but the disk did not confirm the save: said so.
  if (folder.Descriptor() >= 0) {
    if (const int error = Flush(folder.Descriptor())) {
      throw new CFileException(CFileException::OsErrorToCause(error), error, pathName, CFileException::writing);
    }
  }
  return TRUE;
}

namespace file_replacement_testing {

SystemCalls RealSystemCalls() { return {::fsync, ::rename}; }

SystemCalls SetSystemCalls(SystemCalls calls) {
  const SystemCalls previous = g_calls;
  g_calls = calls;
  return previous;
}

}  // namespace file_replacement_testing
