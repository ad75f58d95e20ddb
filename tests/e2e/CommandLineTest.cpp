// The program's command line as a user types it: help and version print and
// end without a display, a settings file or a word to a running window; an
// unknown option is refused with status 2; after "--" a name that begins with
// a dash is a file.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/ChildProcess.h"
#include "e2e/ViewerFixture.h"
#include "support/DibBuilder.h"

namespace {

using std::chrono::seconds;

std::string Program() { return VISTREL_PROGRAM; }

struct Folder {
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vistrel-cmdline-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  bool Empty() const { return std::filesystem::is_empty(path); }
  std::filesystem::path path;
};

// No display of any kind: a program that started its desktop here would fail.
Environment WithoutDesktop(const Folder& config, const Folder& runtime, const Environment& add = {}) {
  Environment env = CleanEnvironment({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME",
                                      "XDG_RUNTIME_DIR", "HOME"},
                                     {}, {"XDG_CONFIG_HOME=" + config.path.string(),
                                          "XDG_RUNTIME_DIR=" + runtime.path.string(),
                                          "HOME=" + config.path.string()});
  env.insert(env.end(), add.begin(), add.end());
  return env;
}

// Standard error alone, standard output dropped.
std::vector<std::string> ErrorsOf(std::vector<std::string> args) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1 >/dev/null", Program()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::vector<std::string> ProgramWith(std::vector<std::string> args) {
  args.insert(args.begin(), Program());
  return args;
}

}  // namespace

TEST(CommandLine, HelpAndVersionPrintAndEndWithoutADesktopOrSettings) {
  const struct {
    std::vector<std::string> args;
    const char* begins;
  } cases[] = {
      {{"--help"}, "Usage: vistrel [OPTION]... [FILE]\n"},
      {{"-h"}, "Usage: vistrel [OPTION]... [FILE]\n"},
      {{"page.bmp", "--help"}, "Usage: vistrel"},
      {{"--version"}, "Vistrel 1.0.0.1\n"},
      {{"--version", "--bogus"}, "Vistrel 1.0.0.1\n"},
  };
  for (const auto& c : cases) {
    Folder config, runtime;
    int status = -1;
    const std::string out = RunAndRead(ProgramWith(c.args), WithoutDesktop(config, runtime), seconds(30), &status);
    EXPECT_EQ(status, 0) << c.args[0];
    EXPECT_EQ(out.rfind(c.begins, 0), 0u) << out;
    EXPECT_TRUE(config.Empty()) << c.args[0] << ": settings written";
    EXPECT_TRUE(runtime.Empty()) << c.args[0] << ": an open-request endpoint made";
  }
  Folder config, runtime;
  int status = -1;
  const std::string usage = RunAndRead(ProgramWith({"--help"}), WithoutDesktop(config, runtime), seconds(30), &status);
  EXPECT_NE(usage.find("man vistrel"), std::string::npos) << usage;
  EXPECT_NE(usage.find("--version"), std::string::npos) << usage;
  EXPECT_NE(usage.find("monochrome"), std::string::npos) << usage;
}

TEST(CommandLine, UnknownOptionsAreNamedOnStandardErrorWithStatus2) {
  const struct {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"--bogus"}, "'--bogus'"},
      {{"-x", "page.bmp"}, "'-x'"},
      {{"page.bmp", "--zoom=50"}, "'--zoom=50'"},
      {{"--help=all"}, "'--help=all'"},
      {{"-\x1b[2J"}, "'-\\x1B[2J'"},
  };
  for (const auto& c : cases) {
    Folder config, runtime;
    // The desktop starts (offscreen) and takes its own options first.
    const Environment env = WithoutDesktop(config, runtime, {"QT_QPA_PLATFORM=offscreen"});
    int status = -1;
    const std::string errors = RunAndRead(ErrorsOf(c.args), env, seconds(30), &status);
    EXPECT_EQ(status, 2) << c.named;
    EXPECT_NE(errors.find(std::string("vistrel: unknown option ") + c.named), std::string::npos) << errors;
    EXPECT_NE(errors.find("Try 'vistrel --help'"), std::string::npos) << errors;
    EXPECT_EQ(RunAndRead(ProgramWith(c.args), env, seconds(30)), "") << c.named << ": nothing on standard output";
    EXPECT_TRUE(config.Empty()) << c.named;
  }
  // The desktop's own options are taken out first: only ours are refused.
  Folder config, runtime;
  int status = -1;
  const std::string errors =
      RunAndRead(ErrorsOf({"-platform", "offscreen", "--bogus"}), WithoutDesktop(config, runtime), seconds(30), &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(errors.find("unknown option '--bogus'"), std::string::npos) << errors;
}

TEST(CommandLine, AHelpThatCannotBeWrittenEndsWithAFailure) {
  Folder config, runtime;
  int status = -1;
  RunAndRead({"/bin/sh", "-c", "exec \"$0\" --help >/dev/full", Program()}, WithoutDesktop(config, runtime),
             seconds(30), &status);
  EXPECT_EQ(status, 1);
}

TEST_F(ViewerOnXvfb, AfterTheEndOfOptionsANameWithADashOpensAndHelpLeavesTheRunningWindowAlone) {
  WriteScratchFile("-first.bmp", PatternFile());
  const std::string second = WriteScratchFile("second.bmp", SamplePageFile());
  ViewerDriver viewer(session(), {"--", "-first.bmp"}, session().scratch().string());
  ASSERT_FALSE(viewer.WaitForWindow("^-first.bmp - Vistrel$", seconds(20)).empty()) << viewer.Output();
  std::string why;
  ASSERT_TRUE(viewer.FindView(MonochromeBmp(PatternFile()).AsOpened(), &why)) << why;

  // Help and version with a file on the same display: printed, and the
  // running window is not asked to open anything.
  for (const char* option : {"--help", "--version"}) {
    int status = -1;
    const std::string out =
        RunAndRead({Program(), option, second}, session().ClientEnvironment(), seconds(30), &status);
    EXPECT_EQ(status, 0) << option;
    EXPECT_FALSE(out.empty()) << option;
  }
  // A file handed over afterwards arrives after anything the two had sent.
  const std::string third = WriteScratchFile("third.bmp", PatternFile());
  int status = -1;
  RunAndRead({Program(), third}, session().ClientEnvironment(), seconds(30), &status);
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(viewer.WaitForWindow("^third.bmp - Vistrel$", seconds(20)).empty()) << viewer.Output();
  // The recent files say what the window opened: never the help's file.
  const std::vector<unsigned char> settings =
      ReadFileBytes((session().scratch() / "config" / "vistrel" / "vistrel.conf").string());
  const std::string text(settings.begin(), settings.end());
  EXPECT_NE(text.find("third.bmp"), std::string::npos) << text;
  EXPECT_NE(text.find("-first.bmp"), std::string::npos) << text;
  EXPECT_EQ(text.find("second.bmp"), std::string::npos) << text;
}
