#include "framework/qt/OpenRequestWatcher.h"

#include <unistd.h>

#include <deque>
#include <map>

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

// How soon files that wait for a modal box or a menu to close are tried again.
constexpr int kBusyRetryMs = 100;

void Raise(QWidget* widget) {
  if (widget == nullptr) return;
  if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
  widget->raise();
  widget->activateWindow();
}

QWidget* MainWidget() {
  CWnd* main = AfxGetMainWnd();
  QWidget* widget = main ? qt_window::WidgetOf(main->GetNative()) : nullptr;
  return widget ? widget->window() : nullptr;
}

bool SomethingInTheWay() {
  return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}

}  // namespace

// The event loop's side of a serving endpoint.
class OpenRequestWatcher::Loop {
 public:
  explicit Loop(OpenRequestServer& server) : m_server(server) {
    m_expiry.setSingleShot(true);
    QObject::connect(&m_expiry, &QTimer::timeout, &m_context, [this] {
      m_server.Expire();
      Sync();
    });
    m_busyRetry.setSingleShot(true);
    QObject::connect(&m_busyRetry, &QTimer::timeout, &m_context, [this] { OpenWaiting(); });
    Sync();
  }

  ~Loop() {
    for (auto& [fd, notifier] : m_notifiers) Drop(notifier);
  }

  void Serve(std::function<void(const CString&)> open) {
    m_open = std::move(open);
    m_bServing = true;
    Take();
  }

  // One file after the other, from the event loop, while no modal box or menu
  // is open; an open that shows a message box lets later files queue up behind it.
  void OpenWaiting() {
    if (m_bOpening || !m_open) return;
    if (SomethingInTheWay()) {
      if (!m_waiting.empty()) m_busyRetry.start(kBusyRetryMs);
      return;
    }
    m_bOpening = true;
    while (!m_waiting.empty()) {
      const CString path = m_waiting.front();
      m_waiting.pop_front();
      Raise(MainWidget());
      m_open(path);
    }
    m_bOpening = false;
  }

 private:
  // Answers the whole requests that came, once the main window is up (during
  // start-up, or while it closes, the starts wait or look again).
  void Take() {
    if (!m_bServing || AfxGetMainWnd() == nullptr) return;
    std::vector<CString> taken = m_server.TakeRequests();
    Sync();
    if (taken.empty()) return;
    m_waiting.insert(m_waiting.end(), taken.begin(), taken.end());
    // Seen at once, also while a box is open: the window and its box come to
    // the front, so that the user sees where the file went.
    Raise(MainWidget());
    if (QWidget* box = QApplication::activeModalWidget()) Raise(box);
    m_busyRetry.start(0);
  }

  void Readable(int fd) {
    m_server.OnReadable(fd);
    Sync();
    Take();
  }

  // The notifiers follow what the server wants watched, and the timer its next
  // deadline.
  void Sync() {
    const std::vector<int> wanted = m_server.WatchedDescriptors();
    for (auto it = m_notifiers.begin(); it != m_notifiers.end();) {
      if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
        Drop(it->second);
        it = m_notifiers.erase(it);
      } else {
        ++it;
      }
    }
    for (const int fd : wanted) {
      if (m_notifiers.count(fd) != 0) continue;
      auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, &m_context);
      QObject::connect(notifier, &QSocketNotifier::activated, &m_context, [this, fd] { Readable(fd); });
      m_notifiers.emplace(fd, notifier);
    }
    const int ms = m_server.MsUntilExpiry();
    if (ms < 0) {
      m_expiry.stop();
    } else {
      m_expiry.start(ms);
    }
  }

  // It may be this notifier's own signal that is being handled.
  static void Drop(QPointer<QSocketNotifier>& notifier) {
    if (!notifier) return;
    notifier->setEnabled(false);
    notifier->deleteLater();
  }

  OpenRequestServer& m_server;
  // Context of every notifier and connection made here: none calls back into
  // this object once it has gone.
  QObject m_context;
  std::map<int, QPointer<QSocketNotifier>> m_notifiers;
  QTimer m_expiry;
  QTimer m_busyRetry;
  std::deque<CString> m_waiting;
  std::function<void(const CString&)> m_open;
  bool m_bServing = false;
  bool m_bOpening = false;
};

OpenRequestWatcher::OpenRequestWatcher(std::string folder, const std::string& name,
                                       const OpenRequestTimeouts& timeouts, const OpenRequestLimits& limits)
    : m_endpoint(std::move(folder), name, timeouts, limits) {}

// First nothing calls back any more, then the endpoint closes its connections.
OpenRequestWatcher::~OpenRequestWatcher() { m_loop.reset(); }

OpenRequestEndpoint::Start OpenRequestWatcher::Begin(const CString* pAbsolutePath) {
  const Start start = m_endpoint.Begin(pAbsolutePath);
  if (start == Start::Serving && m_endpoint.Server() != nullptr)
    m_loop = std::make_unique<Loop>(*m_endpoint.Server());
  return start;
}

void OpenRequestWatcher::Serve(std::function<void(const CString& path)> open) {
  if (m_loop) m_loop->Serve(std::move(open));
}

void OpenRequestWatcher::OpenWaiting() {
  if (m_loop) m_loop->OpenWaiting();
}

std::size_t OpenRequestWatcher::RequestsNotTaken() const {
  const OpenRequestServer* server = m_endpoint.Server();
  return server ? server->WaitingRequests() : 0;
}

std::unique_ptr<OpenRequestWatcher> CreateLocalOpenRequestEndpoint(const QString& folder, const QString& name,
                                                                    const OpenRequestTimeouts& timeouts,
                                                                    const OpenRequestLimits& limits) {
  return std::make_unique<OpenRequestWatcher>(QFile::encodeName(folder).toStdString(),
                                              QFile::encodeName(name).toStdString(), timeouts, limits);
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
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const std::string folder = OpenRequestFolder(appName.toUtf8().toStdString(), uid,
                                               runtime.isEmpty() ? nullptr : runtime.constData(),
                                               QFile::encodeName(QDir::tempPath()).toStdString());
  const std::string name = OpenRequestEndpointName(uid, platform.toUtf8().toStdString(), display.toUtf8().toStdString());
  return std::make_unique<OpenRequestWatcher>(folder, name, OpenRequestTimeouts{}, OpenRequestLimits{});
}
