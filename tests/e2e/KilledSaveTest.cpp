// A save killed midway (SIGKILL of the program) into a folder that holds no
// recent file leaves its hidden, partly written new file; the next start of
// the program finds it through the note the save made and removes it.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "e2e/ViewerFixture.h"
#include "framework/core/ReplacementTemporaries.h"
#include "support/DibBuilder.h"

using std::chrono::seconds;

namespace {

// The new files of saves in the folder.
int Temporaries(const std::filesystem::path& folder) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (OwnerOfTemporaryName(entry.path().filename().string()) != 0) ++count;
  }
  return count;
}

// Watches the folder for new entries, from its making on (the system tells
// of each new entry at once).
class NewEntryWatch {
 public:
  explicit NewEntryWatch(const std::filesystem::path& folder) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~NewEntryWatch() {
    if (fd_ >= 0) close(fd_);
  }
  NewEntryWatch(const NewEntryWatch&) = delete;
  NewEntryWatch& operator=(const NewEntryWatch&) = delete;
  bool Watching() const { return fd_ >= 0; }

  // Kills `pid` the moment a new file of its save is made; false when none
  // came within `limit`.
  bool KillWhenItsSaveBegins(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; n > 0 && at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && OwnerOfTemporaryName(event->name) == pid) {
          kill(pid, SIGKILL);
          return true;
        }
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_;
};

}  // namespace

TEST_F(ViewerOnXvfb, ASaveKilledMidwayLeavesNothingBehindOnceTheProgramStartsAgain) {
  // 8 MB of pixels: a save long enough to be caught while it writes.
  const Bytes big = DibBuilder::Info(8192, 8192, 1).SetPixel(0, 0, 1).BuildFile();
  const std::string picture = WriteScratchFile("big.bmp", big);
  const std::filesystem::path folder = session().scratch() / "saved elsewhere";
  std::filesystem::create_directory(folder);
  const std::string target = (folder / "copy.bmp").string();

  // The kill may come after the save has ended; then it is tried again.
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    std::filesystem::remove(target);
    ViewerDriver viewer(session(), {picture});
    const std::string main = viewer.WaitForWindow("^big.bmp - Vistrel$", seconds(30));
    ASSERT_FALSE(main.empty()) << viewer.Output();
    const std::optional<WindowGeometry> g = viewer.Geometry(main);
    ASSERT_TRUE(g);
    viewer.ClickAt(g->x + g->width / 2, g->y + g->height / 2);
    viewer.Keys({"alt+f", "a"});
    ASSERT_FALSE(viewer.WaitForWindow("^Save As", seconds(10)).empty()) << "no Save As dialog: " << viewer.Output();
    viewer.Type(target);
    NewEntryWatch watch(folder);
    ASSERT_TRUE(watch.Watching());
    viewer.Keys({"Return"});
    if (!watch.KillWhenItsSaveBegins(viewer.process().pid(), seconds(30))) kill(viewer.process().pid(), SIGKILL);
    ASSERT_TRUE(viewer.process().WaitFor(seconds(10)));
    caught = Temporaries(folder) > 0;
  }
  ASSERT_TRUE(caught) << "every save ended before the kill";

  ViewerDriver next(session(), {});
  ASSERT_FALSE(next.WaitForWindow("^Untitled - Vistrel$", seconds(30)).empty()) << next.Output();
  EXPECT_TRUE(PollUntil([&] { return Temporaries(folder) == 0; }, seconds(20)))
      << "the new file of the killed save is still there";
  EXPECT_TRUE(next.process().Running());
}
