// The framework's own switches on the command line, plain C++ (no desktop):
//   -h, --help   a short usage on standard output, then the end (status 0)
//   --version    the program's name and version, then the end (status 0)
//   --           ends the options: every argument after it is a file name
// Before "--" an argument of two or more characters that begins with "-" is an
// option; "-" alone is a name. Any other option is refused (status 2) once the
// desktop layer has taken its own options out of the arguments.
#pragma once

#include <string>
#include <vector>

struct CommandLineArgument {
  std::string text;      // as given; for an option without its leading "-"
  bool bOption = false;
};

// The arguments as options and names, in order; "--" itself is dropped.
std::vector<CommandLineArgument> SplitCommandLine(const std::vector<std::string>& args);

struct CommandLineSwitches {
  enum class Action { Run, ShowHelp, ShowVersion, RefuseOption };
  Action action = Action::Run;
  std::string refusedOption;  // RefuseOption: the argument as given ("--bogus")
};

// The first of the framework's switches decides, in order of the arguments.
// bRefuseOthers FALSE passes over options that are not the framework's (before
// the desktop has taken its own out); TRUE refuses the first of them.
CommandLineSwitches ReadCommandLineSwitches(const std::vector<std::string>& args, bool bRefuseOthers);

// What is printed. programName is what the user typed the program as (its
// file name), appName the application's name, summary one line on what the
// program is (may be empty).
std::string CommandLineUsage(const std::string& programName, const std::string& appName,
                             const std::string& summary);
// "Vistrel 1.0.0.1" and, when given, the copyright line.
std::string CommandLineVersion(const std::string& appName, const std::string& version,
                               const std::string& copyright);
// The refused option named safely for a terminal, and where help is found.
std::string CommandLineRefusal(const std::string& programName, const std::string& option);

// Text from outside made safe to print on a terminal: valid UTF-8 above the
// control characters as it stands; every other byte (control characters, C1
// controls, bytes of no valid UTF-8 sequence) and the backslash as \xHH.
std::string PrintableArgument(const std::string& text);
