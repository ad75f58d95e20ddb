// The running window's side of the open requests: the listening socket and the
// starts connected to it, driven by the event loop of whoever holds it. That
// loop watches WatchedDescriptors() for reading, calls OnReadable for each one
// that is ready and Expire once MsUntilExpiry() has passed; after each call
// the set to watch may have changed.
//
// Bounded: at most `maxConnections` starts are held at a time (more are closed
// at once), one that has not sent a whole request after `idleMs` is dropped,
// and when no connection can be accepted (no descriptor left) the socket is
// left alone for `acceptPauseMs` instead of being asked again at once.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "framework/core/LocalSocket.h"
#include "framework/core/String.h"

struct OpenRequestLimits {
  std::size_t maxConnections = 16;
  int idleMs = 2000;
  int acceptPauseMs = 250;
};

class OpenRequestServer {
 public:
  OpenRequestServer(SocketFd listening, const OpenRequestLimits& limits = {});
  OpenRequestServer(const OpenRequestServer&) = delete;
  OpenRequestServer& operator=(const OpenRequestServer&) = delete;
  ~OpenRequestServer();

  std::vector<int> WatchedDescriptors() const;
  // -1 when nothing is due.
  int MsUntilExpiry() const;
  void OnReadable(int fd);
  void Expire();

  // Answers every whole request that has come and gives their paths, in the
  // order they came. Only a request whose start still waits is taken: one that
  // gave up opens its file itself. Called only while a window can open them;
  // until then the starts wait for their answer.
  std::vector<CString> TakeRequests();
  // Whole requests not taken yet.
  std::size_t WaitingRequests() const;
  std::size_t Connections() const { return m_connections.size(); }

 private:
  struct Connection;
  void Accept();
  void Read(Connection& c);

  SocketFd m_listening;
  OpenRequestLimits m_limits;
  std::vector<std::unique_ptr<Connection>> m_connections;
  SteadyClock::time_point m_acceptResumes{};
  bool m_bAcceptPaused = false;
};
