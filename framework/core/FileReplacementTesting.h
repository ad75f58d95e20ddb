// A seam for tests: the calls through which a file replacement makes its
// work last (flushing the new file and its folder, and the rename) and gives
// the new file the old one's owner and mode, so that a test can record their
// order or make one fail. Installed before a replacement starts, on the
// thread that replaces; not for two threads at once.
#pragma once

#include <sys/types.h>

namespace file_replacement_testing {

struct SystemCalls {
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
};

// The system's own calls.
SystemCalls RealSystemCalls();
// Installs calls for every later replacement; returns those it replaces.
// Not synchronised: the table is read by every replacement without a lock, so
// a test changes it only while no replacement runs on another thread (the
// program itself replaces files on its one user-interface thread only).
SystemCalls SetSystemCalls(SystemCalls calls);

}  // namespace file_replacement_testing
