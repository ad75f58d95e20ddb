#include "framework/core/FileReplacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "framework/core/File.h"

namespace {

// The new file, with its descriptor at hand for the permissions.
class NewFile : public CFile {
 public:
  int Descriptor() const { return m_fd; }
};

[[noreturn]] void Raise(int osError, const char* pathName) {
  throw new CFileException(CFileException::OsErrorToCause(osError), osError, pathName);
}

// ".page.bmp.3f9a1c07.tmp" in the target's folder, hidden from file lists.
std::string TemporaryName(const std::string& target) {
  static std::mt19937 generator{std::random_device{}()};
  const std::string::size_type slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(generator()));
  return folder + "." + name + suffix;
}

// Creates the new file under a name no file has; a name taken in the meantime
// by another program is never opened, only passed over.
void CreateBeside(NewFile& file, std::string& temporary, const char* pathName) {
  const UINT flags = CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite | CFile::shareExclusive;
  for (int attempt = 0; attempt < 64; ++attempt) {
    temporary = TemporaryName(pathName);
    CFileException error;
    if (file.Open(temporary.c_str(), flags, &error)) return;
    if (error.m_lOsError != EEXIST) Raise(int(error.m_lOsError), pathName);
  }
  Raise(EEXIST, pathName);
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
  NewFile file;
  std::string temporary;
  CreateBeside(file, temporary, pathName);

  // The replacement keeps the permissions of the file it replaces (a file the
  // user made unreadable for others stays so); a new file gets the usual ones.
  struct stat old {};
  if (::stat(pathName, &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(file.Descriptor(), old.st_mode & 07777);

  try {
    if (!writeContent(file)) {
      Abandon(file, temporary);
      return FALSE;
    }
    // A full disk may surface only at the flush or the close.
    file.Flush();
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
  if (std::rename(temporary.c_str(), pathName) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Raise(error, pathName);
  }
  return TRUE;
}
