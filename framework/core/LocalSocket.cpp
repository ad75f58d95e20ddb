/*
 * Wraps the system calls for non-blocking Unix domain stream sockets so that waits are bounded by
 * an absolute deadline. Connecting and listening build the address the same way and hold the new
 * descriptor in a SocketFd, which closes it on the early returns. Connecting and sending try the
 * call first and wait only when the socket is not ready.
 */
#include "framework/core/LocalSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The socket's address; false when the name does not fit in one.
bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // The name must leave room for a closing zero, which the cleared structure supplies: with a
  // 108-byte sun_path the longest name is 107 bytes.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

}  // namespace

void SocketFd::Reset(int fd) {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
}

// A deadline 5 ms past gives -4, raised to 0: a negative timeout would make poll wait for ever.
int MsLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  // Rounded up, so that a wait does not return just before its deadline.
  return int(std::clamp<long long>(left + 1, 0, 1 << 30));
}

bool WaitForSocket(int fd, short events, SteadyClock::time_point deadline) {
  for (;;) {
    if (SteadyClock::now() >= deadline) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, MsLeft(deadline));
    // A hang-up or socket error also ends the wait as ready; the caller's next call on the socket
    // reports it.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

Reach ConnectLocalSocket(const std::string& path, SteadyClock::time_point deadline, SocketFd& socket) {
  sockaddr_un address;
  if (!SocketAddress(path, address)) return Reach::Unreachable;
  SocketFd held(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (held.Get() < 0) return Reach::Unreachable;
  for (;;) {
    if (::connect(held.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    // No name, or a name nobody listens on (a socket left behind, a file).
    if (error == ENOENT || error == ECONNREFUSED) return Reach::NobodyListens;
    // Writable only means the attempt has ended; SO_ERROR tells whether it succeeded.
    if (error == EINPROGRESS) {
      int result = 0;
      socklen_t size = sizeof result;
      if (!WaitForSocket(held.Get(), POLLOUT, deadline) ||
          ::getsockopt(held.Get(), SOL_SOCKET, SO_ERROR, &result, &size) != 0 || result != 0)
        return Reach::Unreachable;
      break;
    }
    // The window's queue is full: it may take the connection in a moment.
    if (error != EAGAIN || SteadyClock::now() >= deadline) return Reach::Unreachable;
    ::usleep(2000);
  }
  // The caller's socket changes only on success.
  socket = std::move(held);
  return Reach::Connected;
}

SocketFd ListenLocalSocket(const std::string& path) {
  sockaddr_un address;
  if (!SocketAddress(path, address)) return SocketFd();
  SocketFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (server.Get() < 0 || ::bind(server.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return SocketFd();
  // The bind above created the name, so it is removed here; a failed bind leaves the name alone,
  // as it may be another's.
  if (::listen(server.Get(), SOMAXCONN) != 0) {
    ::unlink(path.c_str());
    return SocketFd();
  }
  return server;
}

bool SendAll(int fd, const std::string& bytes, SteadyClock::time_point deadline) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    // A send may take only part: if 6 of 10 bytes go, the next starts at offset 6 with 4 left.
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could end the
    // process.
    const ssize_t n = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
    if (n > 0) {
      written += std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!WaitForSocket(fd, POLLOUT, deadline)) return false;
  }
  return true;
}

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
