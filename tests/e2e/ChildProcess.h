// A program the end-to-end tests start: spawned with an environment of their
// choosing in a process group of its own, waited for with a time limit, and
// killed with everything it started when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using Environment = std::vector<std::string>;  // "NAME=value" entries

// The current environment without the entries whose name is in `drop` or
// starts with one of `dropPrefixes`, then `add` appended.
Environment CleanEnvironment(const std::vector<std::string>& drop, const std::vector<std::string>& dropPrefixes,
                             const Environment& add);

class ChildProcess {
 public:
  struct Options {
    Environment environment;
    // The child's stdout and stderr go to this file (appended); empty: to /dev/null.
    std::string outputFile;
    // A pipe end of ours that the child gets as descriptor `passFdAs`.
    int passFd = -1;
    int passFdAs = -1;
    // The child's working folder; empty: ours.
    std::string workingDirectory;
  };

  // Starts argv[0] (looked up in PATH when it has no slash). Throws
  // std::runtime_error when the program cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  ~ChildProcess();  // Kill()
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool Running();
  // The exit status once it has ended (the exit code, or 128 + signal), else
  // empty after `limit`.
  std::optional<int> WaitFor(std::chrono::milliseconds limit);
  // SIGTERM to the group, SIGKILL after a short grace; reaps the child.
  void Kill();

 private:
  bool Reap(int options);

  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a command to its end (at most `limit`) and gives its stdout; the exit
// code goes to *exitCode when given (-1 when it had to be killed).
std::string RunAndRead(const std::vector<std::string>& argv, const Environment& environment,
                       std::chrono::milliseconds limit, int* exitCode = nullptr);

// True when `program` is an executable found in PATH.
bool ProgramInPath(const std::string& program);
