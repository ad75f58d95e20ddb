#include "framework/core/ReplacementTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "framework/core/PathParts.h"
#include "framework/win32/Trace.h"

namespace {

constexpr char kMarker[] = ".vistrel-";
constexpr char kEnding[] = ".tmp";
constexpr std::size_t kRandomDigits = 8;
// Long names are shortened so that the new file's name stays within the
// 255 bytes a folder entry may have.
constexpr std::size_t kLongestNamePart = 200;
constexpr char kNotePrefix[] = "save-";

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Signal 0 delivers nothing and only tests whether the process exists; EPERM means it does but may
// not be signalled by this user.
bool IsRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

// Reads the decimal process number that ends at `end` (exclusive) and
// starts right after `start`; 0 when there is none or it is too long.
pid_t ProcessNumber(const std::string& text, std::size_t start, std::size_t end) {
  if (end <= start || end - start > 9) return 0;
  long pid = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    pid = pid * 10 + (text[i] - '0');
  }
  return pid > 0 ? pid_t(pid) : 0;
}

// Removes `name` from the folder when it is a leftover that no writer holds:
// a regular file of this user, unlocked, and still the file that was looked at.
void RemoveIfUnheld(int folderFd, const std::string& name) {
  // Opened without following a link and without waiting on a pipe.
  const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {};
  struct stat named {};
  // A lock held means a writer is still at work, on this machine or another.
  const bool stale = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
                     ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (stale && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    ::unlinkat(folderFd, name.c_str(), 0);
  }
  ::close(fd);
}

bool IsLeftoverName(const std::string& name) {
  const pid_t owner = OwnerOfTemporaryName(name);
  return owner != 0 && owner != ::getpid() && !IsRunning(owner);
}

std::string& NotesFolder() {
  static std::string folder;
  return folder;
}

// Makes the folder and those above it that are missing, for this user only.
bool MakeFolders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const PathParts parts = SplitPath(folder);
  if (!parts.folderPrefix.empty() && parts.Folder() != folder && !MakeFolders(parts.Folder())) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// The process of a note's name ("save-4711-3f9a1c07"), or 0 when the name is
// not one a note of ours has.
pid_t OwnerOfNoteName(const std::string& name) {
  const std::size_t prefix = sizeof kNotePrefix - 1;
  if (name.size() < prefix + 2 + kRandomDigits || name.compare(0, prefix, kNotePrefix) != 0) return 0;
  const std::size_t dash = name.size() - kRandomDigits - 1;
  if (name[dash] != '-') return 0;
  for (std::size_t i = dash + 1; i < name.size(); ++i) {
    if (!IsLowerHex(name[i])) return 0;
  }
  return ProcessNumber(name, prefix, dash);
}

// The path a note holds: an absolute path without a zero byte, or empty.
std::string ReadNote(int notesFd, const std::string& name) {
  const int fd = ::openat(notesFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size > 0 &&
      st.st_size <= PATH_MAX) {
    text.resize(std::size_t(st.st_size) + 1);  // one more: a note that grew is refused
    const ssize_t n = ::read(fd, text.data(), text.size());
    text.resize(n == st.st_size ? std::size_t(n) : 0);
  }
  ::close(fd);
  if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) return std::string();
  return text;
}

}  // namespace

std::string TemporaryNameBeside(const std::string& target) {
  const PathParts parts = SplitPath(target);
  std::string name = parts.name;
  if (name.size() > kLongestNamePart) {
    std::size_t cut = kLongestNamePart;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    name.resize(cut);
  }
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%s%ld-%08x%s", kMarker, long(::getpid()), unsigned(Generator()()), kEnding);
  return parts.folderPrefix + "." + name + suffix;
}

pid_t OwnerOfTemporaryName(const std::string& name) {
  const std::size_t endingSize = sizeof kEnding - 1;
  if (name.size() < 1 + sizeof kMarker - 1 + 1 + 1 + kRandomDigits + endingSize || name[0] != '.') return 0;
  if (name.compare(name.size() - endingSize, endingSize, kEnding) != 0) return 0;
  const std::size_t randomStart = name.size() - endingSize - kRandomDigits;
  for (std::size_t i = randomStart; i < randomStart + kRandomDigits; ++i) {
    if (!IsLowerHex(name[i])) return 0;
  }
  if (name[randomStart - 1] != '-') return 0;
  std::size_t digitsStart = randomStart - 1;
  while (digitsStart > 0 && name[digitsStart - 1] >= '0' && name[digitsStart - 1] <= '9') {
    if (randomStart - 1 - digitsStart >= 9) return 0;  // longer than any process number
    --digitsStart;
  }
  const std::size_t markerSize = sizeof kMarker - 1;
  if (digitsStart == randomStart - 1 || digitsStart < 2 + markerSize) return 0;  // ".", a name, the marker
  if (name.compare(digitsStart - markerSize, markerSize, kMarker) != 0) return 0;
  return ProcessNumber(name, digitsStart, randomStart - 1);
}

void RemoveStaleTemporaries(int folderFd) {
  const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (listFd < 0) return;
  DIR* folder = ::fdopendir(listFd);
  if (folder == nullptr) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(folder)) {
    if (IsLeftoverName(entry->d_name)) candidates.push_back(entry->d_name);
  }
  ::closedir(folder);
  for (const std::string& name : candidates) RemoveIfUnheld(folderFd, name);
}

void RemoveStaleTemporariesBeside(const std::string& file) {
  const int folderFd = ::open(SplitPath(file).Folder().c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (folderFd < 0) return;
  RemoveStaleTemporaries(folderFd);
  ::close(folderFd);
}

// ---- notes ------------------------------------------------------------------------

void SetTemporaryNotesFolder(const std::string& folder) { NotesFolder() = folder; }

std::string DefaultTemporaryNotesFolder(const std::string& program) {
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    return std::string();
  }
  std::string name;
  for (const char c : program) name += char(std::tolower(static_cast<unsigned char>(c)));
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::string();
  return base + "/" + name + "/unfinished-saves";
}

TemporaryNote::~TemporaryNote() {
  if (!m_notePath.empty()) ::unlink(m_notePath.c_str());
}

void TemporaryNote::Note(const std::string& temporary) {
  std::string path = temporary;
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return;
    path = std::string(cwd) + "/" + path;
  }
  int fd = -1;
  if (!m_notePath.empty()) {
    fd = ::open(m_notePath.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  } else {
    const std::string& folder = NotesFolder();
    if (folder.empty() || !MakeFolders(folder)) return;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
      char name[48];
      std::snprintf(name, sizeof name, "%s%ld-%08x", kNotePrefix, long(::getpid()), unsigned(Generator()()));
      const std::string notePath = folder + "/" + name;
      fd = ::open(notePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) m_notePath = notePath;
      else if (errno != EEXIST) break;
    }
  }
  if (fd < 0) {
    TRACE("TemporaryNote: no note of %s\n", path.c_str());
    return;
  }
  if (!WriteAll(fd, path)) TRACE("TemporaryNote: the note of %s is incomplete\n", path.c_str());
  ::close(fd);
}

void RemoveNotedTemporaries() {
  const std::string& folder = NotesFolder();
  if (folder.empty()) return;
  const int notesFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (notesFd < 0) return;
  const int listFd = ::fcntl(notesFd, F_DUPFD_CLOEXEC, 0);
  DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (list == nullptr) {
    if (listFd >= 0) ::close(listFd);
    ::close(notesFd);
    return;
  }
  std::vector<std::pair<std::string, pid_t>> notes;
  while (const dirent* entry = ::readdir(list)) {
    const pid_t owner = OwnerOfNoteName(entry->d_name);
    if (owner != 0 && owner != ::getpid() && !IsRunning(owner)) notes.emplace_back(entry->d_name, owner);
  }
  ::closedir(list);

  for (const auto& [note, owner] : notes) {
    const std::string temporary = ReadNote(notesFd, note);
    const PathParts parts = SplitPath(temporary);
    // Only a name that the process of the note gave its new file.
    if (!temporary.empty() && OwnerOfTemporaryName(parts.name) == owner) {
      const int folderFd = ::open(parts.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
      if (folderFd >= 0) {
        RemoveIfUnheld(folderFd, parts.name);
        ::close(folderFd);
      }
    }
    // The note itself: a regular file of ours, or nothing is removed.
    struct stat st {};
    if (::fstatat(notesFd, note.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid()) {
      ::unlinkat(notesFd, note.c_str(), 0);
    }
  }
  ::close(notesFd);
}
