// Save As of a large picture, killed (SIGKILL) in a child process at many
// moments: at random times across the whole save, and just before and after
// each step that makes it last. Every time the target is, byte for byte,
// either the old file or the whole new one; the new files that killed saves
// leave behind are gone after the next save into the folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "document/DibSave.h"
#include "framework/core/FileReplacementTesting.h"
#include "framework/core/ReplacementTemporaries.h"
#include "support/DibBuilder.h"

namespace fs = std::filesystem;

namespace {

// The moment at which the child kills itself, in the order a save reaches them.
enum class KillAt { Never, BeforeFileFlush, AfterFileFlush, AfterRename, AfterFolderFlush };
KillAt g_killAt = KillAt::Never;
int g_fsyncCalls = 0;

int KillingFsync(int fd) {
  const bool file = ++g_fsyncCalls == 1;  // the new file first, then its folder
  if (file && g_killAt == KillAt::BeforeFileFlush) raise(SIGKILL);
  const int result = file_replacement_testing::RealSystemCalls().fsync(fd);
  if (g_killAt == (file ? KillAt::AfterFileFlush : KillAt::AfterFolderFlush)) raise(SIGKILL);
  return result;
}

int KillingRename(const char* from, const char* to) {
  const int result = file_replacement_testing::RealSystemCalls().rename(from, to);
  if (g_killAt == KillAt::AfterRename) raise(SIGKILL);
  return result;
}

class KilledWhileSavingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 6400 × 6400 pixels, 5 MB: a save long enough to be cut at many points.
    picture_ = DibBuilder::Info(6400, 6400, 1).SetPixel(0, 0, 1).SetPixel(6399, 6399, 1).BuildBlock();
    ASSERT_NE(picture_, nullptr);
    target_ = folder_.path();
    // What a whole save writes.
    const std::string reference = folder_.folder() + "/reference.bmp";
    ASSERT_TRUE(SavePackedDibReplacing(picture_, reference.c_str(), nullptr));
    new_ = ReadFileBytes(reference);
    fs::remove(reference);
    ASSERT_GT(new_.size(), 5'000'000u);
  }
  void TearDown() override {
    GlobalFree(picture_);
    fs::remove_all(folder_.folder());
  }

  // Starts a child that saves the picture over the target (killing itself at
  // `at`), kills it after `delay` unless it ended first; true when it was
  // killed rather than finishing.
  bool SaveInChild(KillAt at, std::chrono::microseconds delay) {
    const pid_t child = fork();
    if (child == 0) {
      g_killAt = at;
      file_replacement_testing::SystemCalls calls = file_replacement_testing::RealSystemCalls();
      calls.fsync = KillingFsync;
      calls.rename = KillingRename;
      file_replacement_testing::SetSystemCalls(calls);
      _exit(SavePackedDibReplacing(picture_, target_.c_str(), nullptr) ? 0 : 1);
    }
    EXPECT_GT(child, 0);
    if (child <= 0) return false;
    if (delay.count() > 0) {
      std::this_thread::sleep_for(delay);
      kill(child, SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "a save that ran to its end failed";
    }
    return WIFSIGNALED(status);
  }

  enum class Found { Old, New, Neither };
  Found Target() const {
    // Read in one go: the test reads 5 MB a hundred times.
    Bytes now(new_.size() + 1);
    std::FILE* file = std::fopen(target_.c_str(), "rb");
    if (file == nullptr) return Found::Neither;
    now.resize(std::fread(now.data(), 1, now.size(), file));
    std::fclose(file);
    return now == old_ ? Found::Old : now == new_ ? Found::New : Found::Neither;
  }

  int Leftovers() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder_.folder())) {
      if (OwnerOfTemporaryName(entry.path().filename().string()) != 0) ++count;
    }
    return count;
  }

  LiveBlockCheck noLeaks_;
  TempFile folder_;
  HGLOBAL picture_ = nullptr;
  std::string target_;
  const Bytes old_ = Bytes(70'000, 0x6F);
  Bytes new_;
};

TEST_F(KilledWhileSavingTest, TheTargetIsAlwaysTheOldFileOrTheWholeNewOne) {
  const struct {
    KillAt at;
    Found expected;
  } steps[] = {
      {KillAt::BeforeFileFlush, Found::Old},
      {KillAt::AfterFileFlush, Found::Old},
      {KillAt::AfterRename, Found::New},
      {KillAt::AfterFolderFlush, Found::New},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(int(step.at));
    ASSERT_TRUE(WriteFileBytes(target_, old_));
    EXPECT_TRUE(SaveInChild(step.at, std::chrono::microseconds(0)));
    EXPECT_EQ(Target(), step.expected);
    // A kill before the rename leaves its new file; each save clears the
    // one the save before it left.
    EXPECT_EQ(Leftovers(), step.expected == Found::Old ? 1 : 0);
  }

  // How long a whole save takes here, so that the kills fall across all of it.
  ASSERT_TRUE(WriteFileBytes(target_, old_));
  const auto start = std::chrono::steady_clock::now();
  SaveInChild(KillAt::Never, std::chrono::microseconds(0));
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(Target(), Found::New);

  std::mt19937 random(20261224);  // the same moments every run
  std::uniform_int_distribution<long> moment(1, std::max<long>(2, whole.count() * 11 / 10));
  int killed = 0, old = 0;
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_TRUE(WriteFileBytes(target_, old_));
    killed += SaveInChild(KillAt::Never, std::chrono::microseconds(moment(random)));
    const Found found = Target();
    EXPECT_NE(found, Found::Neither);
    old += found == Found::Old;
  }
  std::printf("50 kills over a %ld us save: %d killed before the end, %d left the old file\n",
              long(whole.count()), killed, old);

  // The next save into the folder clears what killed saves left behind.
  ASSERT_TRUE(SavePackedDibReplacing(picture_, target_.c_str(), nullptr));
  EXPECT_EQ(Leftovers(), 0);
  EXPECT_EQ(Target(), Found::New);
}

}  // namespace
