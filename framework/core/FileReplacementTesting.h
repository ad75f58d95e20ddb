// A seam for tests: the calls through which a file replacement makes its
// work last (flushing the new file and its folder, and the rename), so that a
// test can record their order or make one fail.
#pragma once

namespace file_replacement_testing {

struct SystemCalls {
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};

// The system's own calls.
SystemCalls RealSystemCalls();
// Installs calls for every later replacement; returns those it replaces.
// Not synchronised: the table is read by every replacement without a lock, so
// a test changes it only while no replacement runs on another thread (the
// program itself replaces files on its one user-interface thread only).
SystemCalls SetSystemCalls(SystemCalls calls);

}  // namespace file_replacement_testing
