/*
 * Starts other programs and takes in how they end. ChildProcess forks and execs one that runs
 * beside the caller and keeps its pid and, once collected, its status; RunAndRead spawns one,
 * gathers its output through a pipe and returns when it has ended. Running, WaitFor and Kill all
 * ask Reap, which stores the status the first time waitpid delivers it, so later calls answer from
 * the stored value. CleanEnvironment builds the variable list that either way of starting takes.
 */
#include "e2e/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until the exec or spawn call has used them. The closing null is how those calls find the end of
// the list.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The shell's convention: exit code 3 gives 3, and an end by SIGKILL (9) gives 137.
int StatusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

Environment CleanEnvironment(const std::vector<std::string>& drop, const std::vector<std::string>& dropPrefixes,
                             const Environment& add) {
  Environment out;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool keep = true;
    for (const std::string& d : drop) keep = keep && name != d;
    for (const std::string& p : dropPrefixes) keep = keep && name.rfind(p, 0) != 0;
    if (keep) out.push_back(text);
  }
  // Nothing is replaced here: an inherited entry of the same name would stay ahead of the added
  // one, so a variable to be overridden has to be named in the drop list too.
  out.insert(out.end(), add.begin(), add.end());
  return out;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls are allowed.
  std::vector<std::string> args = argv;
  Environment env = options.environment;
  std::vector<char*> argp = PointersTo(args);
  std::vector<char*> envp = PointersTo(env);
  const std::string output = options.outputFile.empty() ? "/dev/null" : options.outputFile;
  const std::string folder = options.workingDirectory;
  const pid_t parent = getpid();
  int errorPipe[2];
  // Close-on-exec makes this pipe the report of the exec: success closes the child's write end and
  // the parent reads nothing, while failure leaves it open for errno.
  if (pipe2(errorPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  pid_ = fork();
  if (pid_ < 0) {
    close(errorPipe[0]);
    close(errorPipe[1]);
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    // A group of its own, so that Kill reaches whatever it starts in turn;
    // and it goes when the test goes, even when the test is killed.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no signal would ever come; a
    // changed parent pid shows that.
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0) _exit(127);
    // Comes after the opens, so a relative output path is still taken from the caller's folder.
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    if (options.passFd >= 0 && options.passFdAs >= 0) {
      if (options.passFd == options.passFdAs)
        fcntl(options.passFd, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
      else
        dup2(options.passFd, options.passFdAs);
    }
    execvpe(argp[0], argp.data(), envp.data());
    const int error = errno;
    (void)!write(errorPipe[1], &error, sizeof error);
    _exit(127);
  }
  // Must come before the read: with our own write end open, the read would never reach end of file
  // after a successful exec.
  close(errorPipe[1]);
  int error = 0;
  const ssize_t n = read(errorPipe[0], &error, sizeof error);
  close(errorPipe[0]);
  // A whole int means that exec failed. The child is collected here because a constructor that
  // throws gets no destructor call.
  if (n == ssize_t(sizeof error)) {
    Reap(0);
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  }
}

ChildProcess::~ChildProcess() { Kill(); }

// True means there is nothing left to wait for. Options of 0 block until the child ends, WNOHANG
// only looks. ECHILD means the status can no longer be had, and -1 is stored for it.
bool ChildProcess::Reap(int options) {
  if (status_ || pid_ <= 0) return true;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, options);
  if (r == pid_) {
    status_ = StatusCode(status);
    return true;
  }
  if (r < 0 && errno == ECHILD) {
    status_ = -1;
    return true;
  }
  return false;
}

bool ChildProcess::Running() { return !Reap(WNOHANG); }

// Looks at the child before the clock, so a limit of zero still reports one that has already
// ended.
std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!Reap(WNOHANG)) {
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  if (!Reap(WNOHANG)) {
    // A negative pid addresses the process group, whose number is the child's pid since its
    // setpgid call.
    kill(-pid_, SIGTERM);
    if (!WaitFor(std::chrono::milliseconds(2000))) {
      kill(-pid_, SIGKILL);
      Reap(0);
    }
  }
  // Anything the child left behind in its group goes too.
  kill(-pid_, SIGKILL);
  // Makes a second Kill, such as the destructor's after an explicit one, do nothing instead of
  // signalling a number the system may have reused. The stored status stays, so WaitFor can still
  // return it.
  pid_ = -1;
}

std::string RunAndRead(const std::vector<std::string>& argv, const Environment& environment,
                       std::chrono::milliseconds limit, int* exitCode) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The child writes its stdout into the pipe; its stderr goes with it so
  // that a failing helper says why in the test's output.
  std::vector<std::string> args = argv;
  Environment env = environment;
  std::vector<char*> argp = PointersTo(args);
  std::vector<char*> envp = PointersTo(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Only with our copy closed does read give 0 once the writers on the child's side are gone.
  close(fds[1]);
  if (error != 0) {
    close(fds[0]);
    if (exitCode) *exitCode = -1;
    return {};
  }

  std::string out;
  const auto end = Clock::now() + limit;
  bool killed = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // A timeout or an interrupting signal goes back to the top, where the time left is worked out
    // afresh: of 5000 ms, 3800 remain after an interruption at 1200.
    if (poll(&p, 1, int(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, std::size_t(n));
  }
  close(fds[0]);
  int status = 0;
  // Also needed after the kill, or the child would remain as a zombie.
  waitpid(pid, &status, 0);
  if (exitCode) *exitCode = killed ? -1 : StatusCode(status);
  return out;
}

bool ProgramInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all = path;
  std::size_t start = 0;
  // The comparison includes the end so that a trailing colon counts: in "/bin:" the second round
  // starts at 5, the size, and its empty entry means the current folder.
  while (start <= all.size()) {
    const std::size_t end = all.find(':', start);
    const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    struct stat info {};
    // Folders usually carry execute permission as well, hence the test for a regular file.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}
