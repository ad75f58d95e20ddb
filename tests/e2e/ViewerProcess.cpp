#include "e2e/ViewerProcess.h"

#include <fstream>
#include <sstream>

std::string ViewerProgram() { return VISTREL_PROGRAM; }
std::string SourceDir() { return VISTREL_SOURCE_DIR; }

ViewerProcess::ViewerProcess(const std::filesystem::path& scratch, const Environment& environment,
                             const std::vector<std::string>& args, const std::string& workingDirectory) {
  // One log a run, also for runs of several sessions in one test program.
  static int runs = 0;
  outputFile_ = (scratch / ("viewer-" + std::to_string(++runs) + ".log")).string();
  std::vector<std::string> argv = {ViewerProgram()};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess::Options options;
  options.environment = environment;
  options.outputFile = outputFile_;
  options.workingDirectory = workingDirectory;
  process_ = std::make_unique<ChildProcess>(argv, options);
}

ViewerProcess::~ViewerProcess() = default;

std::string ViewerProcess::Output() const {
  std::ifstream in(outputFile_);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
