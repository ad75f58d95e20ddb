/*
 * Builds the names of temporary files beside a save target, reads the process number back out of
 * such a name, and deletes files whose process has gone. The name is the only link between these
 * steps: what TemporaryNameBeside prints, OwnerOfTemporaryName must parse, so a change of format
 * belongs in both. RemoveStaleTemporaries uses the parsed owner to pick candidates, then checks
 * each opened file before it unlinks the name.
 */
#include "framework/core/ReplacementTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr char kMarker[] = ".vistrel-";
constexpr char kEnding[] = ".tmp";
constexpr std::size_t kRandomDigits = 8;
// Long names are shortened so that the new file's name stays within the
// 255 bytes a folder entry may have.
constexpr std::size_t kLongestNamePart = 200;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Signal 0 delivers nothing and only tests whether the process exists; EPERM means it does but may
// not be signalled by this user.
bool IsRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string TemporaryNameBeside(const std::string& target) {
  static std::mt19937 generator{std::random_device{}()};
  const std::string::size_type slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = target.substr(folder.size());
  if (name.size() > kLongestNamePart) {
    // Steps back while the first byte to be dropped is a UTF-8 continuation byte. With a two-byte
    // character at 199 and 200, cut goes from 200 to 199 and the whole character is dropped.
    std::size_t cut = kLongestNamePart;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    name.resize(cut);
  }
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%s%ld-%08x%s", kMarker, long(::getpid()), unsigned(generator()), kEnding);
  return folder + "." + name + suffix;
}

pid_t OwnerOfTemporaryName(const std::string& name) {
  const std::size_t endingSize = sizeof kEnding - 1;
  // The shortest name has the dot, marker, one process digit, hyphen, random digits and ending: 1
  // + 9 + 1 + 1 + 8 + 4 = 24 bytes. Checking this first keeps the subtractions below from
  // wrapping.
  if (name.size() < 1 + sizeof kMarker - 1 + 1 + 1 + kRandomDigits + endingSize || name[0] != '.') return 0;
  if (name.compare(name.size() - endingSize, endingSize, kEnding) != 0) return 0;
  const std::size_t randomStart = name.size() - endingSize - kRandomDigits;
  for (std::size_t i = randomStart; i < randomStart + kRandomDigits; ++i) {
    if (!IsLowerHex(name[i])) return 0;
  }
  if (name[randomStart - 1] != '-') return 0;
  std::size_t digitsStart = randomStart - 1;
  long pid = 0;
  long scale = 1;
  // Reads the process number from right to left: for "4711" pid becomes 1, 11, 711, 4711. Stopping
  // at nine digits keeps the sum within a 32-bit long.
  while (digitsStart > 0 && name[digitsStart - 1] >= '0' && name[digitsStart - 1] <= '9') {
    if (randomStart - 1 - digitsStart >= 9) return 0;  // longer than any process number
    --digitsStart;
    pid += (name[digitsStart] - '0') * scale;
    scale *= 10;
  }
  const std::size_t markerSize = sizeof kMarker - 1;
  if (digitsStart == randomStart - 1 || digitsStart < 2 + markerSize) return 0;  // ".", a name, the marker
  if (name.compare(digitsStart - markerSize, markerSize, kMarker) != 0) return 0;
  return pid > 0 ? pid_t(pid) : 0;
}

void RemoveStaleTemporaries(int folderFd) {
  // A duplicate is needed because closedir closes the descriptor given to fdopendir, while
  // folderFd stays the caller's.
  const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (listFd < 0) return;
  DIR* folder = ::fdopendir(listFd);
  if (folder == nullptr) {
    ::close(listFd);
    return;
  }
  // Names are gathered first so that nothing is unlinked while readdir is still walking the
  // folder.
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(folder)) {
    const pid_t owner = OwnerOfTemporaryName(entry->d_name);
    if (owner != 0 && owner != ::getpid() && !IsRunning(owner)) candidates.push_back(entry->d_name);
  }
  ::closedir(folder);

  for (const std::string& name : candidates) {
    // Opened without following a link and without waiting on a pipe; only
    // this user's plain files are candidates.
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    // A lock held means a writer is still at work, on this machine or another.
    const bool stale = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The name must still be the file that was looked at.
    if (stale && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlinkat(folderFd, name.c_str(), 0);
    }
    ::close(fd);
  }
}

void RemoveStaleTemporariesBeside(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  // A path without a slash is left alone, not taken as the current folder. For "/page.bmp" slash
  // is 0 and the folder is "/".
  if (slash == std::string::npos) return;
  const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (folderFd < 0) return;
  RemoveStaleTemporaries(folderFd);
  ::close(folderFd);
}
