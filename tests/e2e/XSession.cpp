/*
 * Keeps one Xvfb running for as long as an XSession lives and runs helper programs against it. The
 * constructor makes the folders, starts the server with the write end of a pipe, and waits up to
 * 15 seconds for a display number to come back through it. Only then can it build
 * clientEnvironment_, which Run hands to each helper; Xdotool is Run with the program name put in
 * front.
 */
#include "e2e/XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

// The descriptor on which Xvfb writes its display number once it accepts
// connections.
constexpr int kDisplayFdInChild = 3;

// Names of the environment that would change how a Qt program looks or where
// it keeps its files. Without a desktop named, Qt shows its own file dialog,
// which the tests type into, and not the desktop's.
const std::vector<std::string> kDroppedNames = {
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE",
    "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "SESSION_MANAGER",
    "DBUS_SESSION_BUS_ADDRESS", "GDK_SCALE"};
const std::vector<std::string> kDroppedPrefixes = {"QT_"};

}  // namespace

void SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

ScratchFolder::ScratchFolder(const std::string& stem) {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so afterwards
  // `pattern` holds the real folder name.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error code, remove_all does not throw on a file system error, which would end the
  // process from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string XSession::MissingTools() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool"})
    if (!ProgramInPath(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
  return missing;
}

XSession::XSession(int width, int height) : width_(width), height_(height), scratch_("vistrel-e2e") {
  const std::filesystem::path config = scratch_.path() / "config";
  const std::filesystem::path runtime = scratch_.path() / "runtime";
  std::filesystem::create_directory(config);
  std::filesystem::create_directory(runtime);
  // A runtime folder must be open to its owner alone, while create_directory leaves the mode to
  // the umask.
  chmod(runtime.c_str(), 0700);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ChildProcess::Options options;
  options.environment = CleanEnvironment(kDroppedNames, kDroppedPrefixes, {});
  options.outputFile = (scratch_.path() / "xvfb.log").string();
  options.passFd = fds[1];
  options.passFdAs = kDisplayFdInChild;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  try {
    // -displayfd: the server takes the first free display number itself, so
    // that tests running side by side never share one.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(kDisplayFdInChild), "-screen", "0", screen,
                                 "-nolisten", "tcp", "-noreset"},
        options);
  } catch (...) {
    // Plain descriptors have no owner to close them when the constructor is left by an exception.
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  // With the parent's copy of the write end gone, a server that exits early shows as end of file
  // in the read below, instead of holding the loop for the full 15 seconds.
  close(fds[1]);

  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (number.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    // A timeout or an interrupted poll goes round again; the time left is computed anew, so
    // interruptions never extend the deadline.
    if (poll(&p, 1, int(left)) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    // The number may come in pieces: "9" and then "9\n" end the loop as "99\n", which becomes
    // display ":99".
    number.append(buffer, std::size_t(n));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) throw std::runtime_error("Xvfb did not start (see " + options.outputFile + ")");
  display_ = ":" + number;

  clientEnvironment_ = CleanEnvironment(kDroppedNames, kDroppedPrefixes,
                                        {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + config.string(),
                                         "XDG_STATE_HOME=" + (config / "state").string(),
                                         "XDG_RUNTIME_DIR=" + runtime.string(), "NO_AT_BRIDGE=1"});
}

// The server goes first, whatever the order of the members, because its log lies in the scratch
// folder.
XSession::~XSession() { server_.reset(); }

std::string XSession::Xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

std::string XSession::Run(const std::vector<std::string>& argv) const {
  return RunAndRead(argv, clientEnvironment_, std::chrono::seconds(10));
}
