// The built program started as a child process for an end-to-end test, in a
// session's environment (an X server's or a compositor's), its standard output
// and error gathered in a log in the session's scratch folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/ChildProcess.h"

class ViewerProcess {
 public:
  // Starts the program with these arguments (none, or a file to open), in
  // `workingDirectory` when one is given.
  ViewerProcess(const std::filesystem::path& scratch, const Environment& environment,
                const std::vector<std::string>& args, const std::string& workingDirectory = {});
  ~ViewerProcess();  // kills the program if it still runs

  ChildProcess& process() { return *process_; }
  const ChildProcess& process() const { return *process_; }
  // What the program wrote to stdout and stderr so far.
  std::string Output() const;

 private:
  std::string outputFile_;
  std::unique_ptr<ChildProcess> process_;
};

// Where the built program and the sources are.
std::string ViewerProgram();
std::string SourceDir();
