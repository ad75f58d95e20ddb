#include "framework/core/LocalOpenRequestEndpoint.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "framework/core/OpenRequestProtocol.h"
#include "framework/core/StartLock.h"

using Start = OpenRequestEndpoint::Start;

namespace {

SteadyClock::time_point After(int ms) { return SteadyClock::now() + std::chrono::milliseconds(std::max(0, ms)); }

// Letters, digits, '-', '_' and '.' as they are; any other byte as %XX.
std::string FileNameSafe(const std::string& text) {
  std::string safe;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (plain) {
      safe += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", unsigned(static_cast<unsigned char>(c)));
      safe += hex;
    }
  }
  return safe;
}

// ":0.0", "unix:0" and ":0" are one X display; the screen number after the dot
// names a screen of it.
std::string CanonicalX11Display(std::string display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return display;
  const std::size_t dot = display.find('.', colon);
  if (dot != std::string::npos) display.resize(dot);
  if (display.rfind("unix:", 0) == 0) display.erase(0, 4);
  return display;
}

}  // namespace

bool UsablePrivateFolder(const std::string& folder) {
  if (folder.empty()) return false;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string OpenRequestEndpointName(unsigned uid, const std::string& platform, const std::string& display) {
  const std::string shown = platform == "xcb" ? CanonicalX11Display(display) : display;
  return "open-" + std::to_string(uid) + "-" + FileNameSafe(platform) + "-" + FileNameSafe(shown);
}

std::string OpenRequestFolder(const std::string& appName, unsigned uid, const char* runtimeDir,
                              const std::string& tempDir) {
  std::string app;
  for (const char c : appName) app += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  app = FileNameSafe(app);
  // The runtime folder is the user's own by definition; the temporary folder
  // is everybody's, so the user's id names the folder made in it.
  if (runtimeDir != nullptr && runtimeDir[0] == '/') return std::string(runtimeDir) + "/" + app;
  return tempDir + "/" + app + "-" + std::to_string(uid);
}

LocalOpenRequestEndpoint::LocalOpenRequestEndpoint(std::string folder, const std::string& name,
                                                   const OpenRequestTimeouts& timeouts,
                                                   const OpenRequestLimits& limits)
    : m_folder(std::move(folder)),
      m_socketPath(m_folder + "/" + name),
      m_lockPath(m_folder + "/" + name + ".lock"),
      m_timeouts(timeouts),
      m_limits(limits) {}

LocalOpenRequestEndpoint::~LocalOpenRequestEndpoint() {
  if (m_server) {
    // Requests not answered yet see their connection close and look elsewhere;
    // the name goes with the window.
    m_server.reset();
    ::unlink(m_socketPath.c_str());
  }
}

Start LocalOpenRequestEndpoint::Begin(const CString* pAbsolutePath) {
  if (m_server || !UsablePrivateFolder(m_folder)) return Start::Alone;
  // One deadline for everything a start may wait for, so that it never keeps
  // the user waiting longer than that, whatever it meets.
  const SteadyClock::time_point decided = After(m_timeouts.decideMs);
  for (int attempt = 0; attempt < m_timeouts.attempts; ++attempt) {
    StartLock lock(m_lockPath);
    if (!lock.Lock(decided)) return Start::Alone;
    SocketFd socket;
    const Reach reach = ConnectLocalSocket(m_socketPath, std::min(decided, After(m_timeouts.connectMs)), socket);
    if (reach == Reach::Connected) {
      lock.Unlock();
      // A window runs already. Without a file this start is a window of its
      // own, as it always was.
      if (pAbsolutePath == nullptr) return Start::Alone;
      const HandOver result = HandOverTo(socket.Get(), *pAbsolutePath, decided);
      if (result == HandOver::Taken) return Start::HandedOver;
      if (result == HandOver::NoAnswer) return Start::Alone;
      continue;  // it ended before it answered: look again
    }
    // The name is there and somebody may hold it, but it cannot be reached:
    // leave it alone.
    if (reach == Reach::Unreachable) return Start::Alone;
    // Nobody listens: there was no window, or a killed one left its name.
    // Under the lock no other start is deciding the same at this moment.
    ::unlink(m_socketPath.c_str());
    SocketFd listening = ListenLocalSocket(m_socketPath);
    if (listening.Get() < 0) return Start::Alone;
    m_server = std::make_unique<OpenRequestServer>(std::move(listening), m_limits);
    return Start::Serving;
  }
  return Start::Alone;
}

LocalOpenRequestEndpoint::HandOver LocalOpenRequestEndpoint::HandOverTo(int fd, const CString& path,
                                                                        SteadyClock::time_point decided) const {
  // A request is far smaller than a socket's buffer: a send that cannot finish
  // in time means a window that reads nothing, one that fails a window that went.
  const SteadyClock::time_point sent = std::min(decided, After(m_timeouts.connectMs));
  if (!SendAll(fd, EncodeOpenRequest(path), sent))
    return SteadyClock::now() >= sent ? HandOver::NoAnswer : HandOver::Closed;
  const SteadyClock::time_point answered = std::min(decided, After(m_timeouts.answerMs));
  for (;;) {
    char answer = 0;
    const ssize_t n = ::recv(fd, &answer, 1, 0);
    if (n == 1) return answer == kOpenRequestTaken ? HandOver::Taken : HandOver::Closed;
    if (n == 0) return HandOver::Closed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return HandOver::Closed;
    // Busy or hung: it may still read the request, but this start must not
    // wait longer for a window the user cannot see.
    if (!WaitForSocket(fd, POLLIN, answered)) return HandOver::NoAnswer;
  }
}
