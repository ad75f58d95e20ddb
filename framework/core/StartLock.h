// The lock that lets one start at a time decide whether it hands its file over
// or becomes the running window. The system lets go of it when the process
// ends, however it ends, so a killed start leaves no lock to be judged stale;
// nothing is written into the file and nothing waits for the disk. The holder
// removes the file when it lets go; a start that locked the file just before
// it went sees that its file is no longer the one of that name and tries again.
#pragma once

#include <string>

#include "framework/core/LocalSocket.h"

class StartLock {
 public:
  explicit StartLock(std::string path) : m_path(std::move(path)) {}
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;
  ~StartLock() { Unlock(); }

  // Takes the lock, waiting until the deadline at most; false when another
  // start holds it that long or the file cannot be made.
  bool Lock(SteadyClock::time_point deadline);
  void Unlock();

 private:
  bool StillNamed() const;
  void Close();

  std::string m_path;
  int m_fd = -1;
};
