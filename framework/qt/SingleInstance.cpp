#include "framework/qt/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "framework/core/App.h"
#include "framework/core/Window.h"
#include "framework/qt/QtWindow.h"

namespace {

constexpr char kRequestTag[] = "OPEN";
constexpr int kTagSize = 4;
constexpr int kHeaderSize = kTagSize + 4;
constexpr char kTakenAnswer = 'T';
// The longest path a file can be opened by at once on Linux (PATH_MAX with its
// terminating NUL). Anything longer is no request of ours.
constexpr quint32 kMaxPathBytes = 4095;
// How soon a request that waits for a modal dialog or a menu to close is tried again.
constexpr int kBusyRetryMs = 100;

QByteArray EncodeRequest(const CString& path) {
  QByteArray message(kRequestTag, kTagSize);
  const quint32 n = quint32(path.GetLength());
  for (int shift = 24; shift >= 0; shift -= 8) message.append(char((n >> shift) & 0xFF));
  message.append(path.GetString(), path.GetLength());
  return message;
}

enum class Parse { Incomplete, Complete, Invalid };

// A request as the running window takes it: checked as a path only (absolute,
// no NUL, not longer than a path can be). Whether it names a picture that
// opens is the open's to find out, as with File Open.
Parse ParseRequest(const QByteArray& buffer, CString& path) {
  if (buffer.size() < kHeaderSize) {
    return std::memcmp(buffer.constData(), kRequestTag, std::size_t(buffer.size())) == 0 ? Parse::Incomplete
                                                                                          : Parse::Invalid;
  }
  if (std::memcmp(buffer.constData(), kRequestTag, kTagSize) != 0) return Parse::Invalid;
  quint32 n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | quint8(buffer[kTagSize + i]);
  if (n == 0 || n > kMaxPathBytes) return Parse::Invalid;
  if (buffer.size() < kHeaderSize + qsizetype(n)) return Parse::Incomplete;
  if (buffer.size() > kHeaderSize + qsizetype(n)) return Parse::Invalid;
  const std::string bytes(buffer.constData() + kHeaderSize, n);
  if (bytes.find('\0') != std::string::npos || !std::filesystem::path(bytes).is_absolute()) return Parse::Invalid;
  path = CString(bytes);
  return Parse::Complete;
}

// The folder holds the endpoint only when nobody but this user can reach into
// it: connecting to a socket needs search permission on its folder, so the
// folder's mode is what keeps other users out.
bool UsablePrivateFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  if (path.isEmpty()) return false;
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Connected by this very user: the folder keeps others out already, and the
// peer's credentials say so again where the system gives them.
bool PeerIsThisUser(int fd) {
#ifdef SO_PEERCRED
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::geteuid();
#else
  (void)fd;
  return true;
#endif
}

// The socket's address; false when the name does not fit in one.
bool SocketAddress(const QByteArray& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
  return true;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return int(std::max<long long>(0, left));
}

// Waits until the socket is ready for `events` (POLLIN, POLLOUT) or has hung
// up; false when the time ran out first.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, MsLeft(deadline));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// A stream socket of this process, closed with the object.
class SocketFd {
 public:
  SocketFd() = default;
  explicit SocketFd(int fd) : m_fd(fd) {}
  SocketFd(const SocketFd&) = delete;
  SocketFd& operator=(const SocketFd&) = delete;
  ~SocketFd() { Reset(); }
  int Get() const { return m_fd; }
  void Reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd = -1;
};

enum class Reach { Connected, NobodyListens, Unreachable };

// Connects to the socket at `path`, waiting at most `timeoutMs` while its
// queue of connections is full.
Reach ConnectTo(const QByteArray& path, int timeoutMs, SocketFd& socket) {
  sockaddr_un address;
  if (!SocketAddress(path, address)) return Reach::Unreachable;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Reach::Unreachable;
  SocketFd held(fd);
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    // No name, or a name nobody listens on (a socket left behind, a file).
    if (error == ENOENT || error == ECONNREFUSED) return Reach::NobodyListens;
    if (error == EINPROGRESS) {
      int result = 0;
      socklen_t size = sizeof result;
      if (!WaitFor(fd, POLLOUT, deadline) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0 ||
          result != 0)
        return Reach::Unreachable;
      break;
    }
    // The window's queue is full: it may take the connection in a moment.
    if (error != EAGAIN || Clock::now() >= deadline) return Reach::Unreachable;
    ::usleep(2000);
  }
  socket.Reset(held.Release());
  return Reach::Connected;
}

// Held while the object lives, by one start at a time. The system lets go of
// it when the process ends, however it ends, so a killed start leaves no lock
// to be judged stale; nothing is written into the file and nothing waits for
// the disk. The holder removes the file when it lets go (an earlier version
// of the program waits for that name to be free); a start that locked the
// file just before it went sees that its file is no longer the one of that
// name and tries again.
class StartLock {
 public:
  explicit StartLock(const QString& path) : m_path(QFile::encodeName(path)) {}
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;
  ~StartLock() { Unlock(); }

  bool TryLock(int timeoutMs) {
    Unlock();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
      if (m_fd < 0) m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (m_fd < 0) return false;
      if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        if (StillNamed()) return true;
        Close();  // removed meanwhile: the lock is on the new file of that name
        continue;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      const auto now = Clock::now();
      if (now >= deadline) break;
      constexpr auto kPoll = std::chrono::milliseconds(2);
      const auto wait = std::min<Clock::duration>(kPoll, deadline - now);
      ::usleep(useconds_t(std::chrono::duration_cast<std::chrono::microseconds>(wait).count()));
    }
    Close();
    return false;
  }

  void Unlock() {
    if (m_fd < 0) return;
    // Removed while still held, so that nobody locks the old file for good.
    ::unlink(m_path.constData());
    Close();
  }

 private:
  bool StillNamed() const {
    struct stat held {}, named {};
    return ::fstat(m_fd, &held) == 0 && ::lstat(m_path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
  }
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

  QByteArray m_path;
  int m_fd = -1;
};

// The main window comes to the front, out of the task bar if minimised. The
// window manager may still only mark it as wanting attention.
void RaiseMainWindow() {
  CWnd* main = AfxGetMainWnd();
  QWidget* widget = main ? qt_window::WidgetOf(main->GetNative()) : nullptr;
  if (widget == nullptr) return;
  widget = widget->window();
  if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
  widget->raise();
  widget->activateWindow();
}

class LocalOpenRequestEndpoint final : public OpenRequestEndpoint {
 public:
  LocalOpenRequestEndpoint(const QString& folder, const QString& name, const OpenRequestTimeouts& timeouts)
      : m_folder(folder),
        m_socketPath(QFile::encodeName(folder + u'/' + name)),
        m_lockPath(folder + u'/' + name + QStringLiteral(".lock")),
        m_timeouts(timeouts) {
    m_busyRetry.setSingleShot(true);
    QObject::connect(&m_busyRetry, &QTimer::timeout, m_context.get(), [this] { OpenWaitingRequests(); });
  }

  ~LocalOpenRequestEndpoint() override {
    // First nothing calls back into this object any more (the notifiers go
    // with their context); then requests not answered yet see their
    // connection close and look elsewhere.
    m_context.reset();
    m_connections.clear();
    if (m_server.Get() >= 0) {
      ::unlink(m_socketPath.constData());  // the name goes with the window
      m_server.Reset();
    }
  }

  Start Begin(const CString* pAbsolutePath) override {
    if (!UsablePrivateFolder(m_folder)) return Start::Alone;
    for (int attempt = 0; attempt < m_timeouts.attempts; ++attempt) {
      StartLock lock(m_lockPath);
      if (!lock.TryLock(m_timeouts.lockMs)) return Start::Alone;
      SocketFd socket;
      const Reach reach = ConnectTo(m_socketPath, m_timeouts.connectMs, socket);
      if (reach == Reach::Connected) {
        lock.Unlock();
        // A window runs already. Without a file this start is a window of its
        // own, as it always was.
        if (pAbsolutePath == nullptr) return Start::Alone;
        const HandOverResult result = HandOver(socket.Get(), *pAbsolutePath);
        if (result == HandOverResult::Taken) return Start::HandedOver;
        if (result == HandOverResult::NoAnswer) return Start::Alone;
        continue;  // it ended before it answered: look again
      }
      // The name is there and somebody may hold it, but it cannot be
      // reached: leave it alone.
      if (reach == Reach::Unreachable) return Start::Alone;
      // Nobody listens: there was no window, or a killed one left its name.
      // Under the lock no other start is deciding the same at this moment.
      ::unlink(m_socketPath.constData());
      return Listen() ? Start::Serving : Start::Alone;
    }
    return Start::Alone;
  }

  void Serve(std::function<void(const CString& path)> open) override {
    m_open = std::move(open);
    m_serving = true;
    // Requests that came during start-up are answered now (taking one may
    // drop it from the list).
    std::vector<const Connection*> early;
    for (const std::unique_ptr<Connection>& c : m_connections) early.push_back(c.get());
    for (const Connection* c : early) TakeRequest(c);
    OpenWaitingRequests();
  }

 private:
  enum class HandOverResult { Taken, NoAnswer, Closed };

  // A start's connection as the running window holds it.
  struct Connection {
    SocketFd socket;
    QPointer<QSocketNotifier> notifier;
    QByteArray buffer;
    bool bClosed = false;  // the start hung up
    ~Connection() {
      // It may be this notifier's signal that ends the connection.
      if (notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
      }
    }
  };

  HandOverResult HandOver(int fd, const CString& path) {
    const QByteArray message = EncodeRequest(path);
    const auto writeDeadline = Clock::now() + std::chrono::milliseconds(std::max(0, m_timeouts.connectMs));
    qsizetype written = 0;
    while (written < message.size()) {
      const ssize_t n = ::send(fd, message.constData() + written, std::size_t(message.size() - written), MSG_NOSIGNAL);
      if (n > 0) {
        written += n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return HandOverResult::Closed;
      // A window that reads nothing at all: what it answers tells.
      if (!WaitFor(fd, POLLOUT, writeDeadline)) break;
    }
    const auto answerDeadline = Clock::now() + std::chrono::milliseconds(std::max(0, m_timeouts.answerMs));
    for (;;) {
      char answer = 0;
      const ssize_t n = ::recv(fd, &answer, 1, 0);
      if (n == 1) return answer == kTakenAnswer ? HandOverResult::Taken : HandOverResult::Closed;
      if (n == 0) return HandOverResult::Closed;
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return HandOverResult::Closed;
      // Busy or hung: it may still read the request, but this start must
      // not wait longer for a window the user cannot see.
      if (!WaitFor(fd, POLLIN, answerDeadline)) return HandOverResult::NoAnswer;
    }
  }

  bool Listen() {
    sockaddr_un address;
    if (!SocketAddress(m_socketPath, address)) return false;
    SocketFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (server.Get() < 0 || ::bind(server.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      return false;
    if (::listen(server.Get(), SOMAXCONN) != 0) {
      ::unlink(m_socketPath.constData());
      return false;
    }
    m_server.Reset(server.Release());
    auto* notifier = new QSocketNotifier(qintptr(m_server.Get()), QSocketNotifier::Read, m_context.get());
    QObject::connect(notifier, &QSocketNotifier::activated, m_context.get(), [this] { AcceptConnections(); });
    return true;
  }

  void AcceptConnections() {
    for (;;) {
      const int fd = ::accept4(m_server.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // none waiting (or none to be had now)
      }
      if (!PeerIsThisUser(fd)) {
        ::close(fd);
        continue;
      }
      auto connection = std::make_unique<Connection>();
      connection->socket.Reset(fd);
      const Connection* c = connection.get();
      connection->notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, m_context.get());
      QObject::connect(connection->notifier.data(), &QSocketNotifier::activated, m_context.get(),
                       [this, c] { TakeRequest(c); });
      m_connections.push_back(std::move(connection));
      TakeRequest(c);
    }
  }

  Connection* Find(const Connection* c) {
    for (const std::unique_ptr<Connection>& x : m_connections)
      if (x.get() == c) return x.get();
    return nullptr;
  }

  void Forget(const Connection* c) {
    std::erase_if(m_connections, [c](const std::unique_ptr<Connection>& x) { return x.get() == c; });
  }

  // Reads what has come; a whole request is answered and queued once this
  // window serves, a malformed one ends its connection.
  void TakeRequest(const Connection* which) {
    Connection* c = Find(which);
    if (c == nullptr) return;
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::recv(c->socket.Get(), chunk, sizeof chunk, 0);
      if (n > 0) {
        c->buffer.append(chunk, qsizetype(n));
        // More than a request can be is malformed already.
        if (c->buffer.size() > kHeaderSize + qsizetype(kMaxPathBytes)) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || errno != EAGAIN) c->bClosed = true;
      break;
    }
    CString path;
    switch (ParseRequest(c->buffer, path)) {
      case Parse::Incomplete:
        if (c->bClosed) Forget(c);
        return;
      case Parse::Invalid:
        Forget(c);
        return;
      case Parse::Complete:
        break;
    }
    if (c->bClosed) {
      Forget(c);  // it gave up waiting and opens the file itself
      return;
    }
    // Not yet serving (start-up) or no main window any more (closing): no
    // answer, so that the start waits or looks again.
    if (!m_serving || AfxGetMainWnd() == nullptr) return;
    // Answered and closed, so nothing reads it twice.
    const bool answered = ::send(c->socket.Get(), &kTakenAnswer, 1, MSG_NOSIGNAL) == 1;
    Forget(c);
    if (!answered) return;  // it hung up meanwhile and opens the file itself
    m_waiting.push_back(path);
    m_busyRetry.start(0);
  }

  // One request after the other, from the event loop, while no modal dialog
  // or menu is open; an open that shows a message box lets later requests
  // queue up behind it.
  void OpenWaitingRequests() {
    if (m_opening || !m_open) return;
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) {
      if (!m_waiting.empty()) m_busyRetry.start(kBusyRetryMs);
      return;
    }
    m_opening = true;
    while (!m_waiting.empty()) {
      const CString path = m_waiting.front();
      m_waiting.pop_front();
      RaiseMainWindow();
      m_open(path);
    }
    m_opening = false;
  }

  QString m_folder;
  QByteArray m_socketPath;
  QString m_lockPath;
  OpenRequestTimeouts m_timeouts;
  // Context of every notifier made here: they end with it.
  std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
  QTimer m_busyRetry;
  SocketFd m_server;
  std::vector<std::unique_ptr<Connection>> m_connections;
  std::deque<CString> m_waiting;
  std::function<void(const CString&)> m_open;
  bool m_serving = false;
  bool m_opening = false;
};

// ":0.0", "unix:0" and ":0" are one X display; the screen number after the dot
// names a screen of it.
QString CanonicalX11Display(QString display) {
  const qsizetype colon = display.lastIndexOf(u':');
  if (colon < 0) return display;
  const qsizetype dot = display.indexOf(u'.', colon);
  if (dot > colon) display.truncate(dot);
  if (display.startsWith(QStringLiteral("unix:"))) display.remove(0, 4);
  return display;
}

QString FileNameSafe(const QString& text) {
  QString safe;
  for (const char c : text.toUtf8()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (plain) {
      safe += QLatin1Char(c);
    } else {
      safe += QStringLiteral("%%1").arg(uint(quint8(c)), 2, 16, QLatin1Char('0')).toUpper();
    }
  }
  return safe;
}

}  // namespace

std::unique_ptr<OpenRequestEndpoint> CreateLocalOpenRequestEndpoint(const QString& folder, const QString& name,
                                                                     const OpenRequestTimeouts& timeouts) {
  return std::make_unique<LocalOpenRequestEndpoint>(folder, name, timeouts);
}

QString OpenRequestEndpointName(unsigned uid, const QString& platform, const QString& display) {
  const QString shown = platform == QStringLiteral("xcb") ? CanonicalX11Display(display) : display;
  return QStringLiteral("open-%1-%2-%3").arg(uid).arg(FileNameSafe(platform), FileNameSafe(shown));
}

std::unique_ptr<OpenRequestEndpoint> CreateOpenRequestEndpointForDisplay(const QString& appName) {
  const QString platform = QGuiApplication::platformName();
  QString display;
  if (platform == QStringLiteral("xcb")) {
    display = qEnvironmentVariable("DISPLAY");
  } else if (platform.startsWith(QStringLiteral("wayland"))) {
    display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
  }
  // Offscreen and the like: no display that another start could share.
  if (display.isEmpty()) return nullptr;

  const unsigned uid = unsigned(::geteuid());
  const QString app = FileNameSafe(appName.toLower());
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // The runtime folder is the user's own by definition; the temporary folder
  // is everybody's, so the user's id names the folder made in it.
  const QString folder = !runtime.isEmpty() && QDir::isAbsolutePath(runtime)
                             ? runtime + u'/' + app
                             : QDir::tempPath() + u'/' + app + QStringLiteral("-%1").arg(uid);
  return CreateLocalOpenRequestEndpoint(folder, OpenRequestEndpointName(uid, platform, display));
}
