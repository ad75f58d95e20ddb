// The command line and start-up: no argument gives File New, one path opens it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "FrameworkFixture.h"
#include "support/DibBuilder.h"

namespace framework_test {
namespace {

// A row gives the arguments and what parsing must leave in the command info; the name only labels
// a failed expectation.
struct ParseCase {
  const char* name;
  std::vector<const char*> args;
  int shellCommand;
  const char* fileName;
};

TEST(CommandLineTest, NoArgumentIsNewOnePathIsOpen) {
  const ParseCase cases[] = {
      {"none", {}, CCommandLineInfo::FileNew, ""},
      {"one path", {"/p/page.bmp"}, CCommandLineInfo::FileOpen, "/p/page.bmp"},
      {"a name with blanks", {"my page.bmp"}, CCommandLineInfo::FileOpen, "my page.bmp"},
      {"switches are nobody's", {"-x", "--y"}, CCommandLineInfo::FileNew, ""},
      {"the first path counts", {"/p/a.bmp", "/p/b.bmp"}, CCommandLineInfo::FileOpen, "/p/a.bmp"},
      {"a lone dash is a name", {"-"}, CCommandLineInfo::FileOpen, "-"},
      {"after -- a dash begins a name", {"--", "-page.bmp"}, CCommandLineInfo::FileOpen, "-page.bmp"},
      {"-- once only", {"--", "--", "x.bmp"}, CCommandLineInfo::FileOpen, "--"},
      {"options before --", {"-x", "--", "--y"}, CCommandLineInfo::FileOpen, "--y"},
  };
  for (const ParseCase& c : cases) {
    CWinApp app;
    std::vector<CString> args(c.args.begin(), c.args.end());
    app.SetArguments(args);
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_nShellCommand, c.shellCommand) << c.name;
    EXPECT_EQ(info.m_strFileName, c.fileName) << c.name;
  }
}

class StartUpTest : public FrameworkTest {
 protected:
  // The arguments are stored before parsing because ParseCommandLine is handed only the info to
  // fill. The result is that of ProcessShellCommand: FALSE means that the start must not go on.
  BOOL Process(std::vector<CString> args) {
    app->SetArguments(std::move(args));
    CCommandLineInfo info;
    app->ParseCommandLine(info);
    return app->ProcessShellCommand(info);
  }
  // Uses the main frame without a null check, so a test asserts that MainFrame() is not null
  // before it calls this.
  CString WindowTitle() const {
    CString title;
    MainFrame()->GetWindowText(title);
    return title;
  }
};

TEST_F(StartUpTest, NoArgumentStartsWithAnUntitledDocument) {
  EXPECT_TRUE(Process({}));
  ASSERT_NE(MainFrame(), nullptr);
  EXPECT_EQ(app->m_pMainWnd, MainFrame());
  EXPECT_EQ(WindowTitle(), "Untitled - Vistrel");
  EXPECT_STREQ(app->m_pszAppName, "Vistrel");
}

TEST_F(StartUpTest, OnePathIsOpenedAndRecorded) {
  EXPECT_TRUE(Process({"/p/page.bmp"}));
  ASSERT_NE(MainFrame(), nullptr);
  EXPECT_EQ(WindowTitle(), "page.bmp - Vistrel");
  EXPECT_EQ((*app->GetRecentFileList())[0], "/p/page.bmp");
}

TEST_F(StartUpTest, RefusedFileEndsTheStart) {
  // The mode is static and is read while the file is being opened, so it is set before Process
  // runs.
  TestDoc::s_openMode = TestDoc::OpenMode::Refuse;
  EXPECT_FALSE(Process({"/p/colour.bmp"}));
  EXPECT_EQ(MainFrame(), nullptr);
  EXPECT_EQ(app->GetFirstDocTemplate()->GetDocument(), nullptr);
}

// A file that cannot be opened at all ends the start as a refused one does,
// after its message: one rule for every file the start cannot show.
TEST_F(StartUpTest, FileThatCannotBeOpenedIsReportedAndEndsTheStart) {
  TestDoc::s_openMode = TestDoc::OpenMode::ReadFile;
  std::string missing = (std::filesystem::temp_directory_path() / "vistrel-no-such-file.bmp").string();
  EXPECT_FALSE(Process({CString(missing.c_str())}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.str().find(missing), std::string::npos) << messages[0].text.str();
  EXPECT_EQ(MainFrame(), nullptr) << "no untitled window in place of the file";
  EXPECT_EQ(app->GetFirstDocTemplate()->GetDocument(), nullptr);
  EXPECT_EQ(app->GetRecentFileList()->GetCount(), 0);
}

TEST_F(StartUpTest, AfxWinMainEndsWhenInitInstanceFails) {
  // Without a desktop the loop returns at once; a failed start gives 1.
  struct FailingApp : TestApp {
    BOOL InitInstance() override { return FALSE; }
  };
  // AfxWinMain is given no application object and has to find the current one itself, so the
  // fixture's application is destroyed before the failing one is constructed.
  app.reset();
  FailingApp failing;
  char name[] = "vistrel";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(AfxWinMain(1, argv), 1);
}

// A save killed midway leaves its new file beside the target; the next start
// clears it from the folders of the recent files at its first idle moment
// (once the window shows), and nothing else.
TEST_F(StartUpTest, StartClearsWhatKilledSavesLeftBesideRecentFiles) {
  TempFile page(Bytes{1, 2, 3});
  const std::string folder = page.folder();
  // The child exits at once and is reaped, which yields the number of a process that has really
  // ended. Without waitpid it would linger as a zombie and its number would still be in use. _exit
  // keeps the child from running the test program's exit handlers.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  // Skips the folder and its slash: for folder "/tmp" and path "/tmp/a.bmp", substr(5) gives
  // "a.bmp", and the leftover is named "/tmp/.a.bmp.vistrel-", then the process number and
  // "-3f9a1c07.tmp".
  const std::string name = page.path().substr(folder.size() + 1);
  const std::string stale = folder + "/." + name + ".vistrel-" + std::to_string(ended) + "-3f9a1c07.tmp";
  // Also a dot file in the same folder, but without the leftover's name pattern, so clearing by
  // the leading dot alone would fail the test.
  const std::string other = folder + "/.notes.txt";
  for (const std::string& path : {stale, other}) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // Written before Restart, so that the new application finds the page among its recent files and
  // knows which folder to look in.
  store->WriteString("Recent File List", "File1", page.c_str());
  Restart();
  EXPECT_TRUE(std::filesystem::exists(stale)) << "nothing is cleared before the window shows";
  app->OnIdle(0);
  EXPECT_FALSE(std::filesystem::exists(stale)) << "the leftover of the killed save";
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_EQ(page.Read(), (Bytes{1, 2, 3}));
  std::filesystem::remove(other);
}

}  // namespace
}  // namespace framework_test
