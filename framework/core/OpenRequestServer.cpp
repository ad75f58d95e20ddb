#include "framework/core/OpenRequestServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "framework/core/OpenRequestProtocol.h"

struct OpenRequestServer::Connection {
  SocketFd socket;
  std::string buffer;
  SteadyClock::time_point dropAt;
  CString path;
  bool bComplete = false;  // a whole request came: nothing more is read
  bool bDone = false;      // to be closed
};

OpenRequestServer::OpenRequestServer(SocketFd listening, const OpenRequestLimits& limits)
    : m_listening(std::move(listening)), m_limits(limits) {}

OpenRequestServer::~OpenRequestServer() = default;

std::vector<int> OpenRequestServer::WatchedDescriptors() const {
  std::vector<int> fds;
  if (m_listening.Get() >= 0 && !m_bAcceptPaused) fds.push_back(m_listening.Get());
  for (const std::unique_ptr<Connection>& c : m_connections)
    if (!c->bComplete) fds.push_back(c->socket.Get());
  return fds;
}

int OpenRequestServer::MsUntilExpiry() const {
  bool any = false;
  SteadyClock::time_point next{};
  const auto consider = [&](SteadyClock::time_point t) {
    if (!any || t < next) next = t;
    any = true;
  };
  if (m_bAcceptPaused) consider(m_acceptResumes);
  for (const std::unique_ptr<Connection>& c : m_connections)
    if (!c->bComplete) consider(c->dropAt);
  return any ? MsLeft(next) : -1;
}

void OpenRequestServer::OnReadable(int fd) {
  if (fd < 0) return;
  if (fd == m_listening.Get()) {
    if (!m_bAcceptPaused) Accept();
    return;
  }
  for (const std::unique_ptr<Connection>& c : m_connections)
    if (c->socket.Get() == fd && !c->bComplete) Read(*c);
  std::erase_if(m_connections, [](const std::unique_ptr<Connection>& c) { return c->bDone; });
}

void OpenRequestServer::Expire() {
  const auto now = SteadyClock::now();
  if (m_bAcceptPaused && now >= m_acceptResumes) m_bAcceptPaused = false;
  // Quiet for too long without a whole request: no start of ours.
  std::erase_if(m_connections,
                [now](const std::unique_ptr<Connection>& c) { return !c->bComplete && now >= c->dropAt; });
}

void OpenRequestServer::Accept() {
  for (;;) {
    SocketFd fd(::accept4(m_listening.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (fd.Get() < 0) {
      const int error = errno;
      if (error == EINTR || error == ECONNABORTED) continue;
      if (error != EAGAIN && error != EWOULDBLOCK) {
        // No descriptor or memory to be had now (EMFILE, ENFILE, ENOBUFS,
        // ENOMEM): the connection stays queued and the socket stays readable,
        // so asking again at once would only spin. Starts that wait meanwhile
        // give up in time and open their own window.
        m_bAcceptPaused = true;
        m_acceptResumes = SteadyClock::now() + std::chrono::milliseconds(std::max(1, m_limits.acceptPauseMs));
      }
      return;
    }
    // Full, or not this user's: closed at once.
    if (m_connections.size() >= m_limits.maxConnections || !PeerIsThisUser(fd.Get())) continue;
    auto c = std::make_unique<Connection>();
    c->socket = std::move(fd);
    c->dropAt = SteadyClock::now() + std::chrono::milliseconds(std::max(0, m_limits.idleMs));
    Connection& added = *c;
    m_connections.push_back(std::move(c));
    Read(added);
    if (added.bDone) m_connections.pop_back();
  }
}

void OpenRequestServer::Read(Connection& c) {
  char chunk[4096];
  bool bEnded = false;
  for (;;) {
    const ssize_t n = ::recv(c.socket.Get(), chunk, sizeof chunk, 0);
    if (n > 0) {
      c.buffer.append(chunk, std::size_t(n));
      // More than a request can be is malformed already.
      if (c.buffer.size() > kOpenRequestMaxBytes) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // End of its writing (a start may shut down its side once its request is
    // sent and still wait for the answer), or an error.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) bEnded = true;
    break;
  }
  switch (ParseOpenRequest(c.buffer.data(), c.buffer.size(), c.path)) {
    case OpenRequestParse::Incomplete:
      if (bEnded) c.bDone = true;
      return;
    case OpenRequestParse::Invalid:
      c.bDone = true;
      return;
    case OpenRequestParse::Complete:
      c.bComplete = true;
      c.buffer.clear();
      c.buffer.shrink_to_fit();
      return;
  }
}

std::vector<CString> OpenRequestServer::TakeRequests() {
  std::vector<CString> taken;
  for (const std::unique_ptr<Connection>& c : m_connections) {
    if (!c->bComplete) continue;
    // Answered and closed, so nothing reads it twice. A start that hung up
    // meanwhile gets no answer and opens the file itself.
    if (::send(c->socket.Get(), &kOpenRequestTaken, 1, MSG_NOSIGNAL) == 1) taken.push_back(c->path);
    c->bDone = true;
  }
  std::erase_if(m_connections, [](const std::unique_ptr<Connection>& c) { return c->bDone; });
  return taken;
}

std::size_t OpenRequestServer::WaitingRequests() const {
  return std::size_t(std::count_if(m_connections.begin(), m_connections.end(),
                                   [](const std::unique_ptr<Connection>& c) { return c->bComplete; }));
}
