// The new files a replacement writes: names that say whose they are, the
// notes that say where they are, and the clearing of those a killed save
// left, which must never take a file that is not such a leftover.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/File.h"
#include "framework/core/FileReplacement.h"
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

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the notes folder for the test's life.
class NotesFolder {
 public:
  explicit NotesFolder(const std::string& folder) : path_(folder) { SetTemporaryNotesFolder(folder); }
  ~NotesFolder() { SetTemporaryNotesFolder(std::string()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A save killed (SIGKILL, in a process of its own) while it writes, in a
// folder that nothing else clears: its new file is found through its note by
// the next start and removed, with the note. A save that ends keeps no note.
TEST(ReplacementTemporariesTest, TheNextStartRemovesWhatAKilledSaveLeftWhereverItWas) {
  TempFile root;
  const std::string folder = root.folder() + "/elsewhere";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const NotesFolder notes(root.folder() + "/state/vistrel/unfinished-saves");
  const std::string target = folder + "/page.bmp";

  auto saveInChild = [&](bool killed) {
    const pid_t child = fork();
    if (child == 0) {
      const BOOL saved = ReplaceFileContent(target.c_str(), [killed](CFile& file) {
        file.Write("part of a picture", 17);
        if (killed) raise(SIGKILL);
        return TRUE;
      });
      _exit(saved ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  };
  const int finished = saveInChild(false);
  ASSERT_TRUE(WIFEXITED(finished) && WEXITSTATUS(finished) == 0);
  EXPECT_TRUE(Entries(notes.path()).empty()) << "a save that ended keeps its note";

  const int status = saveInChild(true);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = Entries(folder);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_NE(OwnerOfTemporaryName(left[0]), 0) << left[0];
  ASSERT_EQ(Entries(notes.path()).size(), 1u);

  RemoveNotedTemporaries();
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"page.bmp"});
  EXPECT_TRUE(Entries(notes.path()).empty());
  const Bytes kept = ReadFileBytes(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "part of a picture") << "the saved file stays";
}

// Notes are outside input: whatever a note says, only a file that is
// provably a leftover of the note's own process is removed. Notes of ended
// processes go; a running process's note, and anything that is not a note
// of ours, stays.
TEST(ReplacementTemporariesTest, NotesThatNameNoLeftoverRemoveNothing) {
  TempFile root;
  const std::string dir = root.folder();
  const NotesFolder notes(dir + "/notes");
  ASSERT_EQ(mkdir(notes.path().c_str(), 0700), 0);
  const std::string files = dir + "/files";
  ASSERT_EQ(mkdir(files.c_str(), 0700), 0);
  const pid_t ended = EndedProcess();
  const pid_t other = EndedProcess();
  const pid_t running = fork();
  if (running == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(running, 0);
  // Ended however the test ends.
  const std::unique_ptr<const pid_t, void (*)(const pid_t*)> stopRunning(&running, [](const pid_t* pid) {
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
  });
  auto note = [&](pid_t pid, const std::string& id) { return "save-" + std::to_string(pid) + "-" + id; };
  auto file = [&](const std::string& name) {
    EXPECT_TRUE(WriteFileBytes(files + "/" + name, Bytes{7}));
    return files + "/" + name;
  };

  const std::string leftover = file(NameFor(ended, "leftover.bmp"));
  const struct {
    std::string note;
    std::string content;
    bool noteRemoved;
  } cases[] = {
      {note(ended, "00000001"), leftover, true},                                 // the one leftover
      {note(ended, "00000002"), file("page.bmp"), true},                         // not a new file's name
      {note(ended, "00000003"), file(NameFor(other, "others.bmp")), true},       // another process's
      {note(ended, "00000004"), files + "/" + NameFor(ended, "x.bmp") + "/..", true},
      {note(ended, "00000005"), NameFor(ended, "relative.bmp"), true},           // not absolute
      {note(ended, "00000006"), files + '/' + std::string(1, '\0') + NameFor(ended), true},
      {note(ended, "00000007"), "", true},
      {note(ended, "00000008"), std::string(PATH_MAX + 1, '/'), true},           // longer than a path
      {note(running, "00000009"), file(NameFor(running, "busy.bmp")), false},    // still at work
      {"save-" + std::to_string(ended) + "-0000000A", file(NameFor(ended, "a.bmp")), false},  // not our name
      {"page.bmp", file(NameFor(ended, "b.bmp")), false},
      {note(ended, "0000000b"), files + "/" + NameFor(ended, "folder.bmp"), true},
      {note(ended, "0000000c"), files + "/" + NameFor(ended, "link.bmp"), true},
  };
  ASSERT_EQ(mkdir((files + "/" + NameFor(ended, "folder.bmp")).c_str(), 0700), 0);
  ASSERT_EQ(symlink("page.bmp", (files + "/" + NameFor(ended, "link.bmp")).c_str()), 0);
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileBytes(notes.path() + "/" + c.note, Bytes(c.content.begin(), c.content.end()))) << c.note;
  }
  // A note that is a link, and one that is a folder: not notes of ours.
  ASSERT_EQ(symlink(leftover.c_str(), (notes.path() + "/" + note(ended, "0000000d")).c_str()), 0);
  ASSERT_EQ(mkdir((notes.path() + "/" + note(ended, "0000000e")).c_str(), 0700), 0);
  std::vector<std::string> filesBefore = Entries(files);

  RemoveNotedTemporaries();

  filesBefore.erase(std::find(filesBefore.begin(), filesBefore.end(), NameFor(ended, "leftover.bmp")));
  EXPECT_EQ(Entries(files), filesBefore) << "only the one leftover goes";
  std::vector<std::string> notesLeft = {note(ended, "0000000d"), note(ended, "0000000e")};
  for (const auto& c : cases) {
    if (!c.noteRemoved) notesLeft.push_back(c.note);
  }
  std::sort(notesLeft.begin(), notesLeft.end());
  EXPECT_EQ(Entries(notes.path()), notesLeft);
  fs::remove_all(dir);
}

}  // namespace
