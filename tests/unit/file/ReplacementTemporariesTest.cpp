// The new files a replacement writes: names that say whose they are, and the
// clearing of those a killed save left, which must never take a file that is
// not such a leftover.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/ReplacementTemporaries.h"
#include "support/DibBuilder.h"

namespace fs = std::filesystem;

namespace {

// A process number that no process has: that of a child that has ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

std::string NameFor(pid_t pid, const std::string& file = "page.bmp") {
  return "." + file + ".vistrel-" + std::to_string(pid) + "-3f9a1c07.tmp";
}

TEST(ReplacementTemporariesTest, NamesSayWhoseTheyAre) {
  const std::string made = TemporaryNameBeside("/some/folder/page.bmp");
  ASSERT_EQ(made.rfind("/some/folder/.page.bmp.vistrel-", 0), 0u) << made;
  EXPECT_EQ(OwnerOfTemporaryName(made.substr(std::string("/some/folder/").size())), getpid());
  EXPECT_NE(TemporaryNameBeside("page.bmp"), TemporaryNameBeside("page.bmp")) << "a random part";
  EXPECT_EQ(TemporaryNameBeside("page.bmp").rfind(".page.bmp.vistrel-", 0), 0u);

  // A long name is shortened to fit a folder entry, never inside a character.
  std::string longName;
  for (int i = 0; i < 150; ++i) longName += "\xc3\xa9";  // 300 bytes of "é"
  const std::string shortened = fs::path(TemporaryNameBeside("/f/" + longName)).filename().string();
  EXPECT_LE(shortened.size(), 255u);
  EXPECT_EQ(shortened.compare(1, 2, "\xc3\xa9"), 0);
  const std::size_t marker = shortened.find(".vistrel-");
  EXPECT_EQ((marker - 1) % 2, 0u) << "whole characters only";
  EXPECT_EQ(OwnerOfTemporaryName(shortened), getpid());

  const struct {
    std::string name;
    pid_t owner;
  } names[] = {
      {NameFor(4711), 4711},
      {".a.vistrel-1-00000000.tmp", 1},
      {".page.bmp.3f9a1c07.tmp", 0},               // another program's style
      {"page.bmp.vistrel-4711-3f9a1c07.tmp", 0},   // not hidden
      {".page.bmp.vistrel--3f9a1c07.tmp", 0},      // no process
      {".page.bmp.vistrel-0-3f9a1c07.tmp", 0},
      {".page.bmp.vistrel-4711-3F9A1C07.tmp", 0},  // not our digits
      {".page.bmp.vistrel-4711-3f9a1c0.tmp", 0},
      {".page.bmp.vistrel-4711-3f9a1c07.tmp~", 0},
      {".page.bmp.vistrel-4711-3f9a1c07.TMP", 0},
      {".vistrel-4711-3f9a1c07.tmp", 0},           // no file name
      {".page.bmp.vistrel-1234567890-3f9a1c07.tmp", 0},
      {".page.bmp.vistrel-47x11-3f9a1c07.tmp", 0},
      {".page.bmp-4711-3f9a1c07.tmp", 0},
  };
  for (const auto& n : names) EXPECT_EQ(OwnerOfTemporaryName(n.name), n.owner) << n.name;
}

TEST(ReplacementTemporariesTest, OnlyLeftoversOfEndedSavesAreRemoved) {
  TempFile folder;
  const std::string dir = folder.folder();
  auto at = [&](const std::string& name) { return dir + "/" + name; };
  const pid_t ended = EndedProcess();
  // A process that runs while the folder is cleared.
  const pid_t running = fork();
  if (running == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(running, 0);

  const std::string stale = NameFor(ended);
  const std::string staleOther = NameFor(ended, "other.bmp");
  const std::vector<std::string> kept = {
      "page.bmp",
      ".page.bmp.3f9a1c07.tmp",
      NameFor(running),
      NameFor(getpid()),
      NameFor(ended, "locked.bmp"),
      NameFor(ended, "link.bmp"),
      NameFor(ended, "folder.bmp"),
      NameFor(ended, "pipe.bmp"),
  };
  for (const std::string& name : {stale, staleOther, kept[0], kept[1], kept[2], kept[3], kept[4]}) {
    ASSERT_TRUE(WriteFileBytes(at(name), Bytes{1, 2, 3}));
  }
  ASSERT_EQ(symlink("page.bmp", at(NameFor(ended, "link.bmp")).c_str()), 0);
  ASSERT_EQ(mkdir(at(NameFor(ended, "folder.bmp")).c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(at(NameFor(ended, "pipe.bmp")).c_str(), 0600), 0);
  // A writer elsewhere still holds its new file.
  const int holder = open(at(NameFor(ended, "locked.bmp")).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  // Another user's leftover, where the files can be given away.
  std::string othersName;
  if (geteuid() == 0) {
    othersName = NameFor(ended, "others.bmp");
    ASSERT_TRUE(WriteFileBytes(at(othersName), Bytes{4}));
    ASSERT_EQ(chown(at(othersName).c_str(), 65534, 65534), 0);
  }

  const int folderFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folderFd, 0);
  RemoveStaleTemporaries(folderFd);
  close(folderFd);
  close(holder);
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::vector<std::string> expected = kept;
  if (!othersName.empty()) expected.push_back(othersName);
  std::sort(left.begin(), left.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(ReadFileBytes(at("page.bmp")), (Bytes{1, 2, 3})) << "a link's target is not touched";
  fs::remove_all(dir);
}

}  // namespace
