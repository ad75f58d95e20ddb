#include "framework/core/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "framework/core/File.h"
#include "framework/core/FileReplacementTesting.h"
#include "framework/core/PathParts.h"
#include "framework/core/ReplacementTemporaries.h"
#include "framework/win32/Trace.h"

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
    path = !target.empty() && target.front() == '/' ? target : SplitPath(path).folderPrefix + target;
  }
}

// What the new file is to replace: nothing, or a regular file the user may
// write. A file made read-only is left as it is, though the folder would let
// it be replaced (and whoever may write anything: its owner alone could).
// Returns whether it exists, its status in *old.
bool CheckReplaceable(const std::string& target, const char* pathName, struct stat* old) {
  struct stat& st = *old;
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    Raise(errno, pathName);
  }
  if (S_ISDIR(st.st_mode)) Raise(EISDIR, pathName);
  if (!S_ISREG(st.st_mode)) throw new CFileException(CFileException::notRegularFile, -1, pathName);
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    // A file system mounted read-only is said to be so, not "permission denied".
    Raise(errno == EROFS ? EROFS : EACCES, pathName);
  }
  if ((st.st_mode & 0222) == 0) Raise(EACCES, pathName);
  return true;
}

// Creates the new file under a name no file has; a name taken in the meantime
// by another program is never opened, only passed over. Each name is noted
// before the file is made, so that a start after a kill finds it.
void CreateBeside(NewFile& file, std::string& temporary, TemporaryNote& note, const std::string& target,
                  const char* pathName) {
  const UINT flags = CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite | CFile::shareExclusive;
  for (int attempt = 0; attempt < 64; ++attempt) {
    temporary = TemporaryNameBeside(target);
    note.Note(temporary);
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
    fd_ = ::open(SplitPath(target).Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// The replacement gets the owner, group and permissions of the file it
// replaces (a file the user made unreadable for others stays so; a save by
// root of a user's file stays the user's). An owner or group the process may
// not give is traced and left as made, and then the set-user and set-group
// bits are not given either. A mode that cannot be set fails the save.
void KeepOwnerAndMode(int fd, const struct stat& old, const char* pathName) {
  mode_t mode = old.st_mode & 07777;
  struct stat made {};
  if (::fstat(fd, &made) != 0) Raise(errno, pathName);
  if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
    if (g_calls.fchown(fd, old.st_uid, old.st_gid) != 0) {
      const bool groupKept = made.st_gid == old.st_gid || g_calls.fchown(fd, uid_t(-1), old.st_gid) == 0;
      TRACE("ReplaceFileContent: %s keeps %s of the new file\n", pathName,
            groupKept ? "the owner" : "the owner and group");
      mode &= groupKept ? mode_t(~S_ISUID) : mode_t(~(S_ISUID | S_ISGID));
    }
  }
  if (g_calls.fchmod(fd, mode) != 0) Raise(errno, pathName);
}

}  // namespace

BOOL ReplaceFileContent(const char* pathName, const std::function<BOOL(CFile& file)>& writeContent) {
  if (pathName == nullptr || *pathName == '\0') Raise(ENOENT, pathName);
  const std::string target = FinalTarget(pathName);
  struct stat old {};
  const bool replacing = CheckReplaceable(target, pathName, &old);
  Folder folder(target);
  // New files left by a save that was killed go now, before this one adds its own.
  if (folder.Descriptor() >= 0) RemoveStaleTemporaries(folder.Descriptor());
  TemporaryNote note;
  NewFile file;
  std::string temporary;
  CreateBeside(file, temporary, note, target, pathName);

  try {
    // A new file gets the usual permissions.
    if (replacing) KeepOwnerAndMode(file.Descriptor(), old, pathName);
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

SystemCalls RealSystemCalls() { return {::fsync, ::rename, ::fchmod, ::fchown}; }

SystemCalls SetSystemCalls(SystemCalls calls) {
  const SystemCalls previous = g_calls;
  g_calls = calls;
  return previous;
}

}  // namespace file_replacement_testing
