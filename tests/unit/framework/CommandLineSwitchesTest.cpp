// The framework's switches: which one decides, what a refusal prints, and
// that text from the command line reaches the terminal only in a safe form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CommandLineSwitches.h"

namespace {

using Action = CommandLineSwitches::Action;

// Feeds argument lists and texts to the switch functions and compares what they return, without
// starting an application. The table of SwitchCase rows goes through ReadCommandLineSwitches
// twice, because its second argument decides whether an unknown option is passed over or refused.
// The remaining tests take the splitting, the escaping and the usage, version and refusal texts
// one at a time. They share no state, so their order does not matter.
struct SwitchCase {
  const char* name;
  // The program's own name is not part of the list: a start without arguments is {}.
  std::vector<std::string> args;
  Action others;      // with the desktop's options still among the arguments
  Action refusing;    // once they are out
  // Expected refusedOption of the second reading, dashes included; empty where nothing is refused.
  const char* refused;
};

TEST(CommandLineSwitches, TheFirstSwitchDecides) {
  const SwitchCase cases[] = {
      {"none", {}, Action::Run, Action::Run, ""},
      {"a file", {"page.bmp"}, Action::Run, Action::Run, ""},
      {"--help", {"--help"}, Action::ShowHelp, Action::ShowHelp, ""},
      {"-h", {"-h"}, Action::ShowHelp, Action::ShowHelp, ""},
      {"--version", {"--version"}, Action::ShowVersion, Action::ShowVersion, ""},
      {"help after a file", {"page.bmp", "-h"}, Action::ShowHelp, Action::ShowHelp, ""},
      {"the first of two", {"--version", "--help"}, Action::ShowVersion, Action::ShowVersion, ""},
      {"unknown long", {"--bogus"}, Action::Run, Action::RefuseOption, "--bogus"},
      {"unknown short", {"-x", "page.bmp"}, Action::Run, Action::RefuseOption, "-x"},
      {"unknown before help", {"-platform", "xcb", "--help"}, Action::ShowHelp, Action::RefuseOption, "-platform"},
      {"help with a value", {"--help=all"}, Action::Run, Action::RefuseOption, "--help=all"},
      {"an abbreviation", {"--vers"}, Action::Run, Action::RefuseOption, "--vers"},
      {"joined short options", {"-hv"}, Action::Run, Action::RefuseOption, "-hv"},
      {"three dashes", {"---help"}, Action::Run, Action::RefuseOption, "---help"},
      {"upper case", {"-H"}, Action::Run, Action::RefuseOption, "-H"},
      {"a lone dash is a name", {"-"}, Action::Run, Action::Run, ""},
      {"an empty argument", {""}, Action::Run, Action::Run, ""},
      {"after -- nothing is a switch", {"--", "--help", "-x"}, Action::Run, Action::Run, ""},
      {"a blank before the name", {" --help"}, Action::Run, Action::Run, ""},
      {"bytes of no text", {"-\xff\xfe"}, Action::Run, Action::RefuseOption, "-\xff\xfe"},
  };
  for (const SwitchCase& c : cases) {
    // With false, unknown options are skipped and the search goes on: {"-platform", "xcb",
    // "--help"} gives ShowHelp here, but RefuseOption for "-platform" in the reading with true.
    const CommandLineSwitches passing = ReadCommandLineSwitches(c.args, false);
    EXPECT_EQ(passing.action, c.others) << c.name;
    const CommandLineSwitches refusing = ReadCommandLineSwitches(c.args, true);
    EXPECT_EQ(refusing.action, c.refusing) << c.name;
    // The refused option comes back byte for byte, even "-\xff\xfe"; making it printable is a
    // separate step.
    EXPECT_EQ(refusing.refusedOption, c.refused) << c.name;
  }
}

TEST(CommandLineSwitches, SplitKeepsNamesAfterTheEndOfOptions) {
  // Six arguments give five entries: "-a" becomes the option "a", the first "--" is dropped, and
  // what follows it stays a name with its dashes, including the second "--" and the empty
  // argument.
  const std::vector<CommandLineArgument> split = SplitCommandLine({"-a", "b", "--", "-c", "--", ""});
  ASSERT_EQ(split.size(), 5u);
  EXPECT_TRUE(split[0].bOption);
  EXPECT_EQ(split[0].text, "a");
  EXPECT_FALSE(split[1].bOption);
  EXPECT_EQ(split[2].text, "-c");
  EXPECT_FALSE(split[2].bOption);
  EXPECT_EQ(split[3].text, "--");
  EXPECT_FALSE(split[3].bOption);
  EXPECT_EQ(split[4].text, "");
}

TEST(CommandLineSwitches, PrintableArgumentEscapesWhatATerminalWouldObey) {
  const struct {
    // A std::string rather than a char pointer, because the last row holds a NUL that would
    // otherwise end the text after "-a".
    std::string given;
    // Each escaped byte becomes a backslash, x and two upper-case hex digits, so the two bytes C2
    // 9B give eight characters. That row's literal is split before "2J" because the 2 would
    // otherwise be read as part of the hex escape.
    std::string shown;
  } cases[] = {
      {"--bogus", "--bogus"},
      {"-p\xc3\xa4ge", "-p\xc3\xa4ge"},                      // UTF-8 text as it stands
      {"-\x1b]0;owned\x07", "-\\x1B]0;owned\\x07"},          // a terminal's escape sequence
      {"-a\nb\r\t", "-a\\x0Ab\\x0D\\x09"},
      {"-\x7f", "-\\x7F"},
      {"-\xc2\x9b" "2J", "-\\xC2\\x9B2J"},                 // C1 control (CSI) in UTF-8
      {"-\xc2\xa0", "-\xc2\xa0"},                           // first code point after them
      {"-\xff", "-\\xFF"},                                   // no UTF-8 at all
      {"-\xc3", "-\\xC3"},                                   // cut short
      {"-\xc0\xaf", "-\\xC0\\xAF"},                          // overlong '/'
      {"-\xed\xa0\x80", "-\\xED\\xA0\\x80"},                 // a surrogate
      {"-\xf4\x90\x80\x80", "-\\xF4\\x90\\x80\\x80"},        // beyond U+10FFFF
      {"-\xf0\x9f\x98\x80", "-\xf0\x9f\x98\x80"},            // four bytes, valid
      {"-a\\x41", "-a\\x5Cx41"},                             // a backslash cannot fake an escape
      {std::string("-a\0b", 4), "-a\\x00b"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableArgument(c.given), c.shown) << c.shown;
}

TEST(CommandLineSwitches, TextsNameTheProgramItsFileAndItsManual) {
  const std::string usage = CommandLineUsage("vistrel", "Vistrel", "a viewer");
  // rfind with position 0 can match only at the start, so the usage line has to come first.
  EXPECT_EQ(usage.rfind("Usage: vistrel [OPTION]... [FILE]\n", 0), 0u) << usage;
  EXPECT_NE(usage.find("Vistrel: a viewer\n"), std::string::npos) << usage;
  EXPECT_NE(usage.find("--version"), std::string::npos) << usage;
  EXPECT_NE(usage.find("man vistrel"), std::string::npos) << usage;
  EXPECT_EQ(usage.find("Vistrel: \n"), std::string::npos);
  // An empty description must leave out the "name: description" line, not print a name with a
  // dangling colon.
  EXPECT_EQ(CommandLineUsage("v", "V", "").find("V: "), std::string::npos);

  EXPECT_EQ(CommandLineVersion("Vistrel", "1.0.0.1", "Copyright (c) us"), "Vistrel 1.0.0.1\nCopyright (c) us\n");
  EXPECT_EQ(CommandLineVersion("Vistrel", "1.0.0.1", ""), "Vistrel 1.0.0.1\n");
  // The ESC byte goes in raw and comes out as \x1B, so the refusal text does its own escaping.
  EXPECT_EQ(CommandLineRefusal("vistrel", "--b\x1b"),
            "vistrel: unknown option '--b\\x1B'\nTry 'vistrel --help' for more information.\n");
}

}  // namespace
