// Local (Unix domain) stream sockets, non-blocking, closed on exec: the few
// steps the open requests take with them, with deadlines.
#pragma once

#include <chrono>
#include <string>

using SteadyClock = std::chrono::steady_clock;

// A descriptor of this process, closed with the object.
class SocketFd {
 public:
  SocketFd() = default;
  explicit SocketFd(int fd) : m_fd(fd) {}
  SocketFd(SocketFd&& other) noexcept : m_fd(other.Release()) {}
  SocketFd& operator=(SocketFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  SocketFd(const SocketFd&) = delete;
  SocketFd& operator=(const SocketFd&) = delete;
  ~SocketFd() { Reset(); }
  int Get() const { return m_fd; }
  void Reset(int fd = -1);
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd = -1;
};

// Milliseconds left until the deadline (0 once it has passed), for poll.
int MsLeft(SteadyClock::time_point deadline);

// Waits until the socket is ready for `events` (POLLIN, POLLOUT) or has hung
// up; false when the deadline came first.
bool WaitForSocket(int fd, short events, SteadyClock::time_point deadline);

enum class Reach { Connected, NobodyListens, Unreachable };

// Connects to the socket at `path`, waiting until the deadline at most while
// its queue of connections is full.
Reach ConnectLocalSocket(const std::string& path, SteadyClock::time_point deadline, SocketFd& socket);

// A listening socket bound to `path`; an invalid one when the name is taken or
// does not fit in a socket address.
SocketFd ListenLocalSocket(const std::string& path);

// Sends all of `bytes` before the deadline; false when the peer went away or
// the time ran out first.
bool SendAll(int fd, const std::string& bytes, SteadyClock::time_point deadline);

// The peer of a connected socket runs as this process's user. Where the system
// cannot say, the folder's mode alone keeps others out.
bool PeerIsThisUser(int fd);
