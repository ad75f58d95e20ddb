// The open requests without a desktop: the request's bytes as they arrive in
// any pieces, the running window's bounds on the starts it holds, and a start
// that decides in time whatever it meets. The window's side is driven by a
// plain poll loop here, as an event loop would drive it.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/LocalOpenRequestEndpoint.h"
#include "framework/core/OpenRequestProtocol.h"
#include "framework/core/StartLock.h"

namespace {

using Start = OpenRequestEndpoint::Start;

std::string Request(const std::string& path, std::uint32_t length) {
  std::string message = "OPEN";
  for (int shift = 24; shift >= 0; shift -= 8) message += char((length >> shift) & 0xFF);
  return message + path;
}

std::string Request(const std::string& path) { return Request(path, std::uint32_t(path.size())); }

TEST(OpenRequestProtocol, EveryBeginningOfARequestWaitsForMoreAndTheWholeOneGivesItsPathByteForByte) {
  for (const std::string& path : {std::string("/p.bmp"), std::string("/latin-1 \xe4 \xff\xfe and\nline.bmp"),
                                  "/" + std::string(kOpenRequestMaxPath - 1, 'n')}) {
    const std::string request = EncodeOpenRequest(CString(path));
    EXPECT_EQ(request, Request(path));
    // Each prefix in a buffer of its own size, so that a read past it shows.
    for (std::size_t n = 0; n < request.size(); ++n) {
      const std::vector<char> prefix(request.begin(), request.begin() + std::ptrdiff_t(n));
      CString ignored;
      ASSERT_EQ(ParseOpenRequest(prefix.data(), n, ignored), OpenRequestParse::Incomplete) << n << " bytes";
    }
    CString parsed;
    ASSERT_EQ(ParseOpenRequest(request.data(), request.size(), parsed), OpenRequestParse::Complete);
    EXPECT_EQ(parsed.str(), path);
  }
}

TEST(OpenRequestProtocol, MalformedFormsAreRefusedAsSoonAsTheyShow) {
  const std::string tooLong = "/" + std::string(kOpenRequestMaxPath, 'n');
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"another first byte", "X"},
      {"another tag, seen in its third byte", "OPX"},
      {"another tag", "SHOW" + Request("/p.bmp").substr(4)},
      {"the tag's end taken as a NUL", std::string("OPE\0", 4)},
      {"no path", Request("", 0)},
      {"a relative path", Request("pictures/p.bmp")},
      {"a NUL in the path", Request(std::string("/a\0b.bmp", 8))},
      {"longer than a path can be", Request(tooLong)},
      {"a length beyond any path", Request("/p.bmp", 0xFFFFFFFFu)},
      {"the length's high byte set", Request("/p.bmp", 0x01000006u).substr(0, 8)},
      {"bytes after the path", Request("/p.bmp") + "more"},
  };
  for (const Case& c : cases) {
    CString path("untouched");
    EXPECT_EQ(ParseOpenRequest(c.bytes.data(), c.bytes.size(), path), OpenRequestParse::Invalid) << c.what;
    EXPECT_EQ(path.str(), "untouched") << c.what;
  }
}

class OpenRequestEndpointPlain : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vistrel-endpoint-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_folder = m_root + "/endpoint";
  }
  void TearDown() override {
    if (m_root.empty()) return;
    const std::string command = "rm -rf '" + m_root + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  std::string SocketPath() const { return m_folder + "/" + kName; }

  // A start's connection, made blocking.
  int Connect() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    SocketPath().copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }

  // Runs the window's side until `done` holds (at most 60 s).
  static bool DriveUntil(OpenRequestServer& server, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end) DriveOnce(server, 50);
    return done();
  }

  // One round of the loop: waits at most `ms` for a descriptor or a deadline.
  static void DriveOnce(OpenRequestServer& server, int ms) {
    std::vector<pollfd> fds;
    for (const int fd : server.WatchedDescriptors()) fds.push_back(pollfd{fd, POLLIN, 0});
    const int expiry = server.MsUntilExpiry();
    const int wait = expiry >= 0 && expiry < ms ? expiry : ms;
    if (::poll(fds.data(), nfds_t(fds.size()), wait) > 0) {
      for (const pollfd& p : fds)
        if (p.revents != 0) server.OnReadable(p.fd);
    }
    server.Expire();
  }

  // Closed by the window: the start reads the end (or an error), no answer.
  static bool ClosedWithoutAnswer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char c = 0;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
  }

  static constexpr char kName[] = "open-test";
  std::string m_root;
  std::string m_folder;
};

TEST_F(OpenRequestEndpointPlain, ARequestSplitAtAnyPointIsTakenWhole) {
  LocalOpenRequestEndpoint window(m_folder, kName);
  ASSERT_EQ(window.Begin(nullptr), Start::Serving);
  OpenRequestServer& server = *window.Server();
  const std::string request = Request("/p/split.bmp");
  for (std::size_t split = 1; split < request.size(); ++split) {
    const int start = Connect();
    ASSERT_EQ(::write(start, request.data(), split), ssize_t(split));
    // The window reads the first piece on its own...
    ASSERT_TRUE(DriveUntil(server, [&] { return server.Connections() == 1; })) << split;
    DriveOnce(server, 0);
    ASSERT_EQ(server.WaitingRequests(), 0u) << split;
    // ... and the rest later.
    ASSERT_EQ(::write(start, request.data() + split, request.size() - split), ssize_t(request.size() - split));
    ASSERT_TRUE(DriveUntil(server, [&] { return server.WaitingRequests() == 1; })) << "split after " << split;
    const std::vector<CString> taken = server.TakeRequests();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].str(), "/p/split.bmp");
    char answer = 0;
    EXPECT_EQ(::read(start, &answer, 1), 1);
    EXPECT_EQ(answer, kOpenRequestTaken);
    ::close(start);
  }
}

TEST_F(OpenRequestEndpointPlain, StartsBeyondTheBoundAreClosedAtOnceAndQuietOnesAfterAWhile) {
  for (const int idleMs : {600000, 300}) {
    OpenRequestLimits limits;
    limits.maxConnections = 4;
    limits.idleMs = idleMs;
    LocalOpenRequestEndpoint window(m_folder, kName, {}, limits);
    ASSERT_EQ(window.Begin(nullptr), Start::Serving);
    OpenRequestServer& server = *window.Server();

    // A start with a whole request, taken only once the window serves.
    const int waiting = Connect();
    const std::string request = Request("/p/waits.bmp");
    ASSERT_EQ(::write(waiting, request.data(), request.size()), ssize_t(request.size()));
    ASSERT_TRUE(DriveUntil(server, [&] { return server.WaitingRequests() == 1; }));

    std::vector<int> idle;
    for (int i = 0; i < 10; ++i) idle.push_back(Connect());
    const auto closed = [&] {
      int n = 0;
      for (const int fd : idle) n += ClosedWithoutAnswer(fd) ? 1 : 0;
      return n;
    };
    if (idleMs > 1000) {
      // Three idle starts beside the waiting one fill the bound; the other
      // seven are closed at once.
      ASSERT_TRUE(DriveUntil(server, [&] { return closed() == 7; })) << closed() << " closed";
      for (int round = 0; round < 5; ++round) DriveOnce(server, 10);
      EXPECT_EQ(closed(), 7);
      EXPECT_EQ(server.Connections(), limits.maxConnections);
    } else {
      EXPECT_TRUE(DriveUntil(server, [&] { return closed() == 10; })) << "idle starts kept: " << 10 - closed();
      EXPECT_EQ(server.Connections(), 1u);
    }
    for (const int fd : idle) ::close(fd);

    // The whole request outlives them.
    const std::vector<CString> taken = server.TakeRequests();
    ASSERT_EQ(taken.size(), 1u) << idleMs;
    EXPECT_EQ(taken[0].str(), "/p/waits.bmp");
    ::close(waiting);
  }
}

// The wait of a start as the README and the manual page give it: "about A
// seconds at most, never more than B"; {0, 0} where a text does not say so.
struct DocumentedWait {
  int about = 0;
  int most = 0;
};

DocumentedWait WaitAsDocumentedIn(const char* file) {
  std::ifstream in(std::string(VISTREL_SOURCE_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  // Lines joined, so that a sentence broken over lines reads as one.
  const std::string joined = std::regex_replace(text.str(), std::regex("\\s+"), " ");
  std::smatch m;
  if (!std::regex_search(joined, m, std::regex("waits about ([0-9]+) seconds at most, never more than ([0-9]+)")))
    return {};
  return {std::stoi(m[1]), std::stoi(m[2])};
}

TEST(OpenRequestEndpointDocs, TheReadmeAndTheManualGiveTheWaitOfTheCode) {
  for (const char* file : {"README.md", "packaging/vistrel.1"}) {
    const DocumentedWait wait = WaitAsDocumentedIn(file);
    EXPECT_EQ(wait.about * 1000, OpenRequestTimeouts{}.decideMs) << file;
    EXPECT_GT(wait.most, wait.about) << file;
  }
}

TEST_F(OpenRequestEndpointPlain, AStartDecidesWithinTheTimeTheManualGivesWhateverItMeets) {
  const double promised = WaitAsDocumentedIn("packaging/vistrel.1").most;
  ASSERT_GT(promised, 0) << "the manual gives no wait";
  // What a start may meet, made in the folder.
  const auto heldLock = [this](std::function<void()>& release) {
    auto* lock = new StartLock(SocketPath() + ".lock");
    ASSERT_TRUE(lock->Lock(SteadyClock::now() + std::chrono::seconds(10)));
    release = [lock] { delete lock; };
  };
  const auto stoppedWindow = [this](std::function<void()>& release) {
    // Listening, its queue of connections filling, nothing read or answered.
    auto* socket = new SocketFd(ListenLocalSocket(SocketPath()));
    ASSERT_GE(socket->Get(), 0);
    release = [socket] { delete socket; };
  };
  const auto staleName = [this](std::function<void()>& release) {
    SocketFd left(ListenLocalSocket(SocketPath()));
    ASSERT_GE(left.Get(), 0);  // closed at once: the name stays, nobody listens
    release = [] {};
  };
  struct Case {
    const char* what;
    std::function<void(std::function<void()>&)> make;
    Start expected;
  };
  const std::vector<Case> cases = {
      {"a start stopped while it holds the lock", heldLock, Start::Alone},
      {"a stopped window", stoppedWindow, Start::Alone},
      {"the name of a killed window", staleName, Start::Serving},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(UsablePrivateFolder(m_folder));
    std::function<void()> release;
    c.make(release);
    ASSERT_TRUE(release) << c.what;
    const CString file("/p/in-time.bmp");
    const auto before = SteadyClock::now();
    Start start;
    {
      LocalOpenRequestEndpoint endpoint(m_folder, kName);  // the program's own times
      start = endpoint.Begin(&file);
    }
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - before).count();
    EXPECT_EQ(start, c.expected) << c.what;
    EXPECT_LT(seconds, promised) << c.what;
    release();
    ::unlink(SocketPath().c_str());
  }
}

TEST(OpenRequestEndpointName, OneNamePerUserAndDisplay) {
  const std::string base = OpenRequestEndpointName(1000, "xcb", ":0");
  EXPECT_EQ(base, "open-1000-xcb-%3A0");
  // Forms of the same X display.
  for (const char* same : {":0.0", ":0.1", "unix:0"}) EXPECT_EQ(OpenRequestEndpointName(1000, "xcb", same), base) << same;
  // Another display, another user, another kind of display.
  for (const std::string& other : {OpenRequestEndpointName(1000, "xcb", ":1"), OpenRequestEndpointName(1000, "xcb", "host:0"),
                                   OpenRequestEndpointName(1001, "xcb", ":0"), OpenRequestEndpointName(1000, "wayland", ":0")})
    EXPECT_NE(other, base);
  // Nothing that means something in a path.
  const std::string odd = OpenRequestEndpointName(0, "wayland", "../run/w a/y");
  EXPECT_EQ(odd.find('/'), std::string::npos);
  EXPECT_EQ(odd.find(' '), std::string::npos);
  EXPECT_NE(odd, OpenRequestEndpointName(0, "wayland", "..%2Frun%2Fw%20a%2Fy"));
}

TEST(OpenRequestEndpointName, TheFolderIsTheRuntimeOneOrTheUsersOwnInTheTemporaryFolder) {
  EXPECT_EQ(OpenRequestFolder("Vistrel", 1000, "/run/user/1000", "/tmp"), "/run/user/1000/vistrel");
  // A relative or empty runtime folder is no runtime folder.
  for (const char* runtime : {static_cast<const char*>(nullptr), "", "run/user/1000"})
    EXPECT_EQ(OpenRequestFolder("Vistrel", 1000, runtime, "/tmp"), "/tmp/vistrel-1000");
}

}  // namespace
