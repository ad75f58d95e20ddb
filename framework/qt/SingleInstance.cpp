#include "framework/qt/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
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
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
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
bool PeerIsThisUser(const QLocalSocket& socket) {
#ifdef SO_PEERCRED
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  const int fd = int(socket.socketDescriptor());
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::geteuid();
#else
  (void)socket;
  return true;
#endif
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
        m_socketPath(folder + u'/' + name),
        m_lockPath(folder + u'/' + name + QStringLiteral(".lock")),
        m_timeouts(timeouts) {
    m_busyRetry.setSingleShot(true);
    QObject::connect(&m_busyRetry, &QTimer::timeout, m_context.get(), [this] { OpenWaitingRequests(); });
  }

  ~LocalOpenRequestEndpoint() override {
    // First nothing calls back into this object any more; then requests not
    // answered yet see their connection close and look elsewhere.
    m_context.reset();
    for (Connection& c : m_connections) delete c.socket.data();
    m_connections.clear();
    if (m_server) m_server->close();  // removes the socket's name
  }

  Start Begin(const CString* pAbsolutePath) override {
    if (!UsablePrivateFolder(m_folder)) return Start::Alone;
    for (int attempt = 0; attempt < m_timeouts.attempts; ++attempt) {
      StartLock lock(m_lockPath);
      if (!lock.TryLock(m_timeouts.lockMs)) return Start::Alone;
      QLocalSocket socket;
      socket.connectToServer(m_socketPath);
      if (socket.waitForConnected(m_timeouts.connectMs)) {
        lock.Unlock();
        // A window runs already. Without a file this start is a window of its
        // own, as it always was.
        if (pAbsolutePath == nullptr) return Start::Alone;
        const HandOverResult result = HandOver(socket, *pAbsolutePath);
        if (result == HandOverResult::Taken) return Start::HandedOver;
        if (result == HandOverResult::NoAnswer) return Start::Alone;
        continue;  // it ended before it answered: look again
      }
      const QLocalSocket::LocalSocketError error = socket.error();
      if (error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError) {
        // The name is there and somebody may hold it, but it cannot be
        // reached: leave it alone.
        return Start::Alone;
      }
      // Nobody listens: there was no window, or a killed one left its name.
      // Under the lock no other start is deciding the same at this moment.
      QLocalServer::removeServer(m_socketPath);
      return Listen() ? Start::Serving : Start::Alone;
    }
    return Start::Alone;
  }

  void Serve(std::function<void(const CString& path)> open) override {
    m_open = std::move(open);
    m_serving = true;
    // Requests that came during start-up are answered now (taking one may
    // drop it from the list).
    std::vector<QPointer<QLocalSocket>> early;
    for (const Connection& c : m_connections) early.push_back(c.socket);
    for (const QPointer<QLocalSocket>& socket : early) TakeRequest(socket);
    OpenWaitingRequests();
  }

 private:
  enum class HandOverResult { Taken, NoAnswer, Closed };

  struct Connection {
    QPointer<QLocalSocket> socket;
    QByteArray buffer;
  };

  HandOverResult HandOver(QLocalSocket& socket, const CString& path) {
    socket.write(EncodeRequest(path));
    if (!socket.waitForBytesWritten(m_timeouts.connectMs) && socket.state() != QLocalSocket::ConnectedState)
      return HandOverResult::Closed;
    while (socket.bytesAvailable() == 0) {
      if (!socket.waitForReadyRead(m_timeouts.answerMs)) {
        if (socket.state() != QLocalSocket::ConnectedState) return HandOverResult::Closed;
        // Busy or hung: it may still read the request, but this start must
        // not wait longer for a window the user cannot see.
        socket.abort();
        return HandOverResult::NoAnswer;
      }
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kTakenAnswer ? HandOverResult::Taken : HandOverResult::Closed;
  }

  bool Listen() {
    m_server = std::make_unique<QLocalServer>();
    if (!m_server->listen(m_socketPath)) {
      m_server.reset();
      return false;
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_context.get(), [this] { AcceptConnections(); });
    return true;
  }

  void AcceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
      if (!PeerIsThisUser(*socket)) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      m_connections.push_back(Connection{socket, {}});
      QPointer<QLocalSocket> guarded(socket);
      QObject::connect(socket, &QLocalSocket::readyRead, m_context.get(), [this, guarded] { TakeRequest(guarded); });
      QObject::connect(socket, &QLocalSocket::disconnected, m_context.get(), [this, guarded] { Forget(guarded); });
      TakeRequest(guarded);
    }
  }

  Connection* Find(QLocalSocket* socket) {
    for (Connection& c : m_connections)
      if (c.socket == socket) return &c;
    return nullptr;
  }

  void Forget(QLocalSocket* socket) {
    std::erase_if(m_connections, [socket](const Connection& c) { return c.socket.isNull() || c.socket == socket; });
    if (socket) socket->deleteLater();
  }

  // Reads what has come; a whole request is answered and queued once this
  // window serves, a malformed one ends its connection.
  void TakeRequest(QLocalSocket* socket) {
    Connection* c = socket ? Find(socket) : nullptr;
    if (c == nullptr) return;
    c->buffer.append(socket->readAll());
    CString path;
    switch (ParseRequest(c->buffer, path)) {
      case Parse::Incomplete:
        return;
      case Parse::Invalid:
        socket->abort();
        Forget(socket);
        return;
      case Parse::Complete:
        break;
    }
    // Not yet serving (start-up) or no main window any more (closing): no
    // answer, so that the start waits or looks again.
    if (!m_serving || AfxGetMainWnd() == nullptr) return;
    if (socket->state() != QLocalSocket::ConnectedState) {
      Forget(socket);  // it gave up waiting and opens the file itself
      return;
    }
    // Answered: out of the list at once, so nothing reads it twice; its
    // disconnected signal deletes it.
    std::erase_if(m_connections, [socket](const Connection& x) { return x.socket == socket; });
    m_waiting.push_back(path);
    socket->write(&kTakenAnswer, 1);
    socket->flush();
    socket->disconnectFromServer();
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
  QString m_socketPath;
  QString m_lockPath;
  OpenRequestTimeouts m_timeouts;
  // Context of every connection made here: they end with it.
  std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
  QTimer m_busyRetry;
  std::unique_ptr<QLocalServer> m_server;
  std::vector<Connection> m_connections;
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
