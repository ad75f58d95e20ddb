#include "framework/core/StartLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool StartLock::Lock(SteadyClock::time_point deadline) {
  Unlock();
  for (;;) {
    if (m_fd < 0) m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return false;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
      if (StillNamed()) return true;
      Close();  // removed meanwhile: the lock is on the new file of that name
      continue;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    const auto now = SteadyClock::now();
    if (now >= deadline) break;
    const auto wait = std::min<SteadyClock::duration>(std::chrono::milliseconds(2), deadline - now);
    ::usleep(useconds_t(std::chrono::duration_cast<std::chrono::microseconds>(wait).count()));
  }
  Close();
  return false;
}

void StartLock::Unlock() {
  if (m_fd < 0) return;
  // Removed while still held, so that nobody locks the old file for good.
  ::unlink(m_path.c_str());
  Close();
}

bool StartLock::StillNamed() const {
  struct stat held {}, named {};
  return ::fstat(m_fd, &held) == 0 && ::lstat(m_path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

void StartLock::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}
