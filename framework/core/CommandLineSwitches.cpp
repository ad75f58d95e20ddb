/*
 * Sorts command-line arguments into options and names, picks the action they ask for, and builds
 * the texts printed in answer. ReadCommandLineSwitches works on the output of SplitCommandLine, so
 * both follow the same rule for where options end. The refusal text passes the option through
 * PrintableArgument, which relies on Utf8Sequence to decide what may be shown unchanged. No state
 * is kept between calls, and nothing here prints or exits: results go back to the caller.
 */
#include "framework/core/CommandLineSwitches.h"

#include <cstdio>

namespace {

bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// The length of the valid UTF-8 sequence at text[i] and its code point; 0 when
// none starts there (a stray continuation byte, an overlong form, a surrogate,
// beyond U+10FFFF, cut short).
std::size_t Utf8Sequence(const std::string& text, std::size_t i, char32_t& codePoint) {
  // Plain char may be signed; without the cast a byte such as 0xC3 could turn negative and pass
  // the ASCII test below.
  const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    // The mask keeps the lead byte's payload bits, and minimum is the smallest code point that
    // needs this length. For C3 A9, 0x03 shifted left by 6 and joined with 0x29 gives U+00E9.
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // Needs i within the text; the subtraction then cannot wrap, and no later byte is read past the
  // end.
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
  }
  // C0 AF decodes to 0x2F, below the minimum 0x80, so this overlong slash is rejected.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  // Four characters, such as \x1B, plus the terminating null.
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

}  // namespace

std::vector<CommandLineArgument> SplitCommandLine(const std::vector<std::string>& args) {
  std::vector<CommandLineArgument> split;
  bool bOptionsEnded = false;
  for (const std::string& arg : args) {
    // Only the first "--" is dropped; a later one is kept as a name.
    if (!bOptionsEnded && arg == "--") {
      bOptionsEnded = true;
    } else if (!bOptionsEnded && IsOption(arg)) {
      // One dash is removed, so "--help" is stored as "-help" and "-h" as "h", the forms compared
      // in ReadCommandLineSwitches.
      split.push_back({arg.substr(1), true});
    } else {
      split.push_back({arg, false});
    }
  }
  return split;
}

CommandLineSwitches ReadCommandLineSwitches(const std::vector<std::string>& args, bool bRefuseOthers) {
  CommandLineSwitches switches;
  for (const CommandLineArgument& arg : SplitCommandLine(args)) {
    // Names don't stop the scan: "a.txt --help" still shows the help.
    if (!arg.bOption) continue;
    if (arg.text == "-help" || arg.text == "h") {
      switches.action = CommandLineSwitches::Action::ShowHelp;
      return switches;
    }
    if (arg.text == "-version") {
      switches.action = CommandLineSwitches::Action::ShowVersion;
      return switches;
    }
    if (bRefuseOthers) {
      switches.action = CommandLineSwitches::Action::RefuseOption;
      // Puts back the dash that SplitCommandLine removed.
      switches.refusedOption = "-" + arg.text;
      return switches;
    }
  }
  return switches;
}

std::string CommandLineUsage(const std::string& programName, const std::string& appName,
                             const std::string& summary) {
  std::string usage = "Usage: " + programName + " [OPTION]... [FILE]\n";
  if (!summary.empty()) usage += appName + ": " + summary + "\n";
  usage += "With FILE, " + appName + " opens it, or hands it to the " + appName +
           " window already open\n"
           "on this display; without one, a new window starts empty.\n"
           "\n"
           "  -h, --help     show this help and end\n"
           "      --version  show the name and version and end\n"
           "  --             end of the options: what follows is the FILE, also a name\n"
           "                 that begins with '-'\n"
           "\n"
           "The desktop toolkit's standard options (such as -display) are accepted too.\n"
           "The manual: man " + programName + "\n";
  return usage;
}

std::string CommandLineVersion(const std::string& appName, const std::string& version,
                               const std::string& copyright) {
  std::string text = appName + " " + version + "\n";
  if (!copyright.empty()) text += copyright + "\n";
  return text;
}

std::string CommandLineRefusal(const std::string& programName, const std::string& option) {
  return programName + ": unknown option '" + PrintableArgument(option) + "'\n" + "Try '" + programName +
         " --help' for more information.\n";
}

std::string PrintableArgument(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t codePoint = 0;
    const std::size_t length = Utf8Sequence(text, i, codePoint);
    // After a failed decode codePoint may be partial, but the length test below already forces
    // escaping.
    const bool bControl = codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
    if (length == 0 || bControl || codePoint == '\\') {
      // A sequence that prints nothing is shown byte for byte.
      const std::size_t end = length == 0 ? i + 1 : i + length;
      // A bad byte advances by one, so decoding resumes at the next byte; a valid control such as
      // U+0085 is escaped whole, as \xC2\x85.
      for (; i < end; ++i) AppendEscaped(out, static_cast<unsigned char>(text[i]));
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}
