// The endpoint through which a later start hands its file to the running
// window: the bytes of any name arrive as they are, a killed window's name is
// taken over, a window that ends before it answers sends the start elsewhere,
// malformed requests open nothing, and only a private folder is used. Both
// ends run in this process: the starts in threads of their own (they wait
// blocking, as a starting process does), the window on the test's event loop.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "GuiFixture.h"
#include "framework/core/App.h"
#include "framework/qt/OpenRequestWatcher.h"

namespace {

using Start = OpenRequestEndpoint::Start;

constexpr char kName[] = "open-test";

OpenRequestTimeouts Timeouts(int decideMs, int connectMs, int answerMs) {
  OpenRequestTimeouts t;
  t.decideMs = decideMs;
  t.connectMs = connectMs;
  t.answerMs = answerMs;
  return t;
}

// For starts that are to be answered: long enough for any loaded machine.
OpenRequestTimeouts GenerousTimeouts() { return Timeouts(60000, 30000, 60000); }
// For starts that are to get no answer: short, so that the test stays quick.
OpenRequestTimeouts QuickTimeouts() { return Timeouts(1500, 1000, 1500); }

class OpenRequestEndpointTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_TRUE(m_root.isValid());
    m_folder = m_root.path() + QStringLiteral("/endpoint");
  }

  std::unique_ptr<OpenRequestWatcher> Endpoint(const OpenRequestTimeouts& timeouts = GenerousTimeouts()) const {
    return CreateLocalOpenRequestEndpoint(m_folder, QString::fromLatin1(kName), timeouts);
  }

  // A window that serves and records what it is asked to open.
  std::unique_ptr<OpenRequestWatcher> ServingWindow() {
    std::unique_ptr<OpenRequestWatcher> window = Endpoint();
    EXPECT_EQ(window->Begin(nullptr), Start::Serving);
    window->Serve([this](const CString& path) { m_opened.push_back(path.str()); });
    return window;
  }

  // A start with `path`, on a thread of its own.
  std::future<Start> StartWith(const std::string& path,
                                const OpenRequestTimeouts& timeouts = GenerousTimeouts()) const {
    return std::async(std::launch::async, [this, path, timeouts] {
      const CString file(path);
      return Endpoint(timeouts)->Begin(&file);
    });
  }

  // Runs the event loop until the start has decided (at most 90 s).
  static Start Await(std::future<Start>& start) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (start.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end)
      QTest::qWait(10);
    EXPECT_EQ(start.wait_for(std::chrono::milliseconds(0)), std::future_status::ready) << "the start still waits";
    return start.get();
  }

  // Runs the event loop until `done` holds (at most 60 s).
  template <typename Done>
  static bool RunUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end) QTest::qWait(5);
    return done();
  }

  std::string SocketPath() const { return QFile::encodeName(m_folder + QStringLiteral("/") + kName).toStdString(); }

  QTemporaryDir m_root;
  QString m_folder;
  std::vector<std::string> m_opened;
};

// CPU time this thread has used, in seconds.
double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

TEST_F(OpenRequestEndpointTest, AnyNameReachesTheRunningWindowByteForByte) {
  std::unique_ptr<OpenRequestWatcher> window = ServingWindow();
  const std::vector<std::string> names = {
      "/pictures/page.bmp",
      "/pictures/two  spaces and a\nline feed.bmp",
      "/pictures/p\xc3\xa4ge \xe2\x80\x94 utf-8.bmp",
      "/pictures/latin-1 \xe4\xf6\xfc and \xff\xfe bytes.bmp",
      "/" + std::string(4094, 'n'),  // as long as a path can be
  };
  for (const std::string& name : names) {
    std::future<Start> start = StartWith(name);
    EXPECT_EQ(Await(start), Start::HandedOver) << name;
  }
  EXPECT_TRUE(RunUntil([&] { return m_opened.size() == names.size(); }));
  EXPECT_EQ(m_opened, names);
}

TEST_F(OpenRequestEndpointTest, AStartWithoutAFileOpensItsOwnWindowBesideARunningOne) {
  std::unique_ptr<OpenRequestWatcher> window = ServingWindow();
  std::future<Start> start = std::async(std::launch::async, [this] { return Endpoint()->Begin(nullptr); });
  EXPECT_EQ(Await(start), Start::Alone);
  RunEventLoopFor(20);
  EXPECT_TRUE(m_opened.empty());
}

TEST_F(OpenRequestEndpointTest, TheNameAKilledWindowLeftIsTakenOver) {
  // What a killed window leaves: the socket's name with nobody listening.
  ASSERT_EQ(::mkdir(QFile::encodeName(m_folder).constData(), 0700), 0);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = SocketPath();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(m_folder + QStringLiteral("/") + kName));

  std::unique_ptr<OpenRequestWatcher> window = ServingWindow();
  std::future<Start> start = StartWith("/pictures/after-the-kill.bmp");
  EXPECT_EQ(Await(start), Start::HandedOver);
  EXPECT_TRUE(RunUntil([&] { return !m_opened.empty(); }));
  EXPECT_EQ(m_opened, std::vector<std::string>{"/pictures/after-the-kill.bmp"});
}

TEST_F(OpenRequestEndpointTest, ARequestDuringStartUpIsAnsweredOnceTheWindowServes) {
  std::unique_ptr<OpenRequestWatcher> window = Endpoint();
  ASSERT_EQ(window->Begin(nullptr), Start::Serving);
  std::future<Start> start = StartWith("/pictures/early.bmp");
  ASSERT_TRUE(RunUntil([&] { return window->RequestsNotTaken() == 1; })) << "the request never came";
  RunEventLoopFor(20);
  EXPECT_EQ(start.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "answered before the window was up";
  window->Serve([this](const CString& path) { m_opened.push_back(path.str()); });
  EXPECT_EQ(Await(start), Start::HandedOver);
  EXPECT_TRUE(RunUntil([&] { return !m_opened.empty(); }));
  EXPECT_EQ(m_opened, std::vector<std::string>{"/pictures/early.bmp"});
}

TEST_F(OpenRequestEndpointTest, AWindowThatEndsBeforeItAnswersLeavesTheNameToTheStart) {
  std::unique_ptr<OpenRequestWatcher> window = Endpoint();
  ASSERT_EQ(window->Begin(nullptr), Start::Serving);
  std::future<Start> start = StartWith("/pictures/not-lost.bmp");
  ASSERT_TRUE(RunUntil([&] { return window->RequestsNotTaken() == 1; })) << "the request never came";
  window.reset();  // its start-up failed: it never served
  // The start looks again, finds nobody and becomes the window itself, which
  // then opens its file as usual.
  EXPECT_EQ(Await(start), Start::Serving);
}

TEST_F(OpenRequestEndpointTest, AWindowThatDoesNotAnswerLeavesTheStartToOpenItsOwn) {
  std::unique_ptr<OpenRequestWatcher> window = Endpoint();
  ASSERT_EQ(window->Begin(nullptr), Start::Serving);
  // Never served, never closed: hung, as far as the start can tell.
  std::future<Start> start = StartWith("/pictures/hung.bmp", QuickTimeouts());
  EXPECT_EQ(Await(start), Start::Alone);
}

TEST_F(OpenRequestEndpointTest, RequestsWaitUntilAModalDialogCloses) {
  std::unique_ptr<OpenRequestWatcher> window = ServingWindow();
  bool answeredDuringTheDialog = false;
  std::size_t openedDuringTheDialog = 99;
  QTimer::singleShot(0, [&] {
    std::future<Start> start = StartWith("/pictures/behind-the-box.bmp");
    answeredDuringTheDialog = Await(start) == Start::HandedOver;
    // The retry of a file that waits comes round several times meanwhile.
    RunEventLoopFor(250);
    openedDuringTheDialog = m_opened.size();
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  AfxMessageBox("A box in the way", MB_OK);
  EXPECT_TRUE(answeredDuringTheDialog);
  EXPECT_EQ(openedDuringTheDialog, 0u);
  EXPECT_TRUE(RunUntil([&] { return !m_opened.empty(); }));
  EXPECT_EQ(m_opened, std::vector<std::string>{"/pictures/behind-the-box.bmp"});
}

// Sends raw bytes as a request; true when the window answered that it took it.
bool SendRaw(const std::string& socketPath, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  bool taken = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size())) {
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    taken = ::read(fd, &answer, 1) == 1 && answer == 'T';
  }
  ::close(fd);
  return taken;
}

std::string Request(const std::string& path, std::uint32_t length) {
  std::string message = "OPEN";
  for (int shift = 24; shift >= 0; shift -= 8) message += char((length >> shift) & 0xFF);
  return message + path;
}

TEST_F(OpenRequestEndpointTest, MalformedRequestsOpenNothingAndTheWindowGoesOnServing) {
  std::unique_ptr<OpenRequestWatcher> window = ServingWindow();
  const std::string relative = "pictures/page.bmp";
  const std::string withNul = std::string("/pictures/a\0b.bmp", 17);
  const std::string tooLong = "/" + std::string(4095, 'n');
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"another tag", "SHOW" + Request("/p.bmp", 6).substr(4)},
      {"no path", Request("", 0)},
      {"a relative path", Request(relative, std::uint32_t(relative.size()))},
      {"a NUL in the path", Request(withNul, std::uint32_t(withNul.size()))},
      {"longer than a path can be", Request(tooLong, std::uint32_t(tooLong.size()))},
      {"a length beyond any path", Request("/p.bmp", 0xFFFFFFFFu)},
      {"bytes after the path", Request("/p.bmp", 6) + "more"},
      {"cut short", Request("/p.bmp", 6).substr(0, 9)},
  };
  for (const Case& c : cases) {
    std::future<bool> sent = std::async(std::launch::async, [this, &c] { return SendRaw(SocketPath(), c.bytes); });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(10);
    EXPECT_FALSE(sent.get()) << c.what;
  }
  RunEventLoopFor(50);
  EXPECT_TRUE(m_opened.empty());

  std::future<Start> start = StartWith("/pictures/well-formed.bmp");
  EXPECT_EQ(Await(start), Start::HandedOver);
  EXPECT_TRUE(RunUntil([&] { return !m_opened.empty(); }));
  EXPECT_EQ(m_opened, std::vector<std::string>{"/pictures/well-formed.bmp"});

  // A whole request, then the start shuts down its writing side: still answered.
  std::future<bool> halfClosed =
      std::async(std::launch::async, [this] { return SendRaw(SocketPath(), Request("/p/half.bmp", 11)); });
  while (halfClosed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(10);
  EXPECT_TRUE(halfClosed.get()) << "a start that shut down its writing side got no answer";
  EXPECT_TRUE(RunUntil([&] { return m_opened.size() == 2; }));
  EXPECT_EQ(m_opened.back(), "/p/half.bmp");
}

TEST_F(OpenRequestEndpointTest, OnlyAFolderNobodyElseMayEnterHoldsTheEndpoint) {
  const QByteArray folder = QFile::encodeName(m_folder);
  struct Case {
    const char* what;
    mode_t mode;
  };
  for (const Case& c : {Case{"open to everybody", 0777}, Case{"readable by the group", 0750},
                        Case{"others may pass through", 0701}}) {
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_EQ(::chmod(folder.constData(), c.mode), 0);
    EXPECT_EQ(Endpoint()->Begin(nullptr), Start::Alone) << c.what;
    ASSERT_EQ(::rmdir(folder.constData()), 0);
  }
  // A link, even to a private folder, could be swapped for another.
  const QByteArray target = QFile::encodeName(m_root.path() + QStringLiteral("/private"));
  ASSERT_EQ(::mkdir(target.constData(), 0700), 0);
  ASSERT_EQ(::symlink(target.constData(), folder.constData()), 0);
  EXPECT_EQ(Endpoint()->Begin(nullptr), Start::Alone) << "a link";
  ASSERT_EQ(::unlink(folder.constData()), 0);

  // Missing: made private, and used.
  std::unique_ptr<OpenRequestWatcher> window = Endpoint();
  EXPECT_EQ(window->Begin(nullptr), Start::Serving);
  struct stat st {};
  ASSERT_EQ(::lstat(folder.constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OpenRequestEndpointTest, AnotherUserCannotReachTheEndpoint) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::unique_ptr<OpenRequestWatcher> window = ServingWindow();
  const std::string path = SocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  // A child as user "nobody" tries to connect; its exit code says how it went.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) ::_exit(3);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::_exit(connected ? 1 : (errno == EACCES ? 0 : 4));
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: connected; 2: could not become nobody; 4: another error than EACCES";
}

}  // namespace

namespace {

TEST_F(OpenRequestEndpointTest, NoDescriptorLeftForAStartLeavesTheWindowIdleAndServingAfterwards) {
  std::unique_ptr<OpenRequestWatcher> window = ServingWindow();
  const std::string socketPath = SocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  // The starts' sockets exist before the table is full; they connect after.
  constexpr int kStarts = 3;
  std::vector<int> starts;
  for (int i = 0; i < kStarts; ++i) {
    starts.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_GE(starts.back(), 0);
  }
  // Every descriptor of the process taken, under a limit just above those open.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  rlimit low = old;
  low.rlim_cur = rlim_t(probe) + 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held{probe};
  for (int fd; (fd = ::fcntl(probe, F_DUPFD_CLOEXEC, 0)) >= 0;) held.push_back(fd);
  const int exhausted = errno;
  for (const int fd : starts) {
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = Request("/p/queued.bmp", 13);
    ASSERT_EQ(::write(fd, request.data(), request.size()), ssize_t(request.size()));
  }

  // The queued connections keep the socket readable while none can be
  // accepted; a window that asks again at once burns its whole second.
  const double before = ThreadCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  RunEventLoopFor(1000);
  const double cpu = ThreadCpuSeconds() - before;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();

  for (const int fd : held) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(exhausted, EMFILE);
  EXPECT_LT(cpu, 0.25 * wall) << "the window spun while no descriptor was left: " << cpu << " s of CPU in " << wall
                              << " s";
  // Descriptors again: the starts that waited are served.
  EXPECT_TRUE(RunUntil([&] { return m_opened.size() == std::size_t(kStarts); }));
  for (const int fd : starts) {
    char answer = 0;
    EXPECT_EQ(::read(fd, &answer, 1), 1);
    EXPECT_EQ(answer, 'T');
    ::close(fd);
  }
}

}  // namespace
