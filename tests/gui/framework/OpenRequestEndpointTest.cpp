// The endpoint through which a later start hands its file to the running
// window: the bytes of any name arrive as they are, a killed window's name is
// taken over, a window that ends before it answers sends the start elsewhere,
// malformed requests open nothing, and only a private folder is used. Both
// ends run in this process: the starts in threads of their own (they wait
// blocking, as a starting process does), the window on the test's event loop.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "framework/qt/SingleInstance.h"

namespace {

using Start = OpenRequestEndpoint::Start;

constexpr char kName[] = "open-test";

// Short enough that a test waiting for "no answer" stays quick.
OpenRequestTimeouts QuickTimeouts() {
  OpenRequestTimeouts t;
  t.lockMs = 2000;
  t.connectMs = 1000;
  t.answerMs = 1500;
  return t;
}

class OpenRequestEndpointTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_TRUE(m_root.isValid());
    m_folder = m_root.path() + QStringLiteral("/endpoint");
  }

  std::unique_ptr<OpenRequestEndpoint> Endpoint() const {
    return CreateLocalOpenRequestEndpoint(m_folder, QString::fromLatin1(kName), QuickTimeouts());
  }

  // A window that serves and records what it is asked to open.
  std::unique_ptr<OpenRequestEndpoint> ServingWindow() {
    std::unique_ptr<OpenRequestEndpoint> window = Endpoint();
    EXPECT_EQ(window->Begin(nullptr), Start::Serving);
    window->Serve([this](const CString& path) { m_opened.push_back(path.str()); });
    return window;
  }

  // A start with `path`, on a thread of its own.
  std::future<Start> StartWith(const std::string& path) const {
    return std::async(std::launch::async, [this, path] {
      const CString file(path);
      return Endpoint()->Begin(&file);
    });
  }

  // Runs the event loop until the start has decided (at most 10 s).
  static Start Await(std::future<Start>& start) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (start.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end)
      QTest::qWait(10);
    EXPECT_EQ(start.wait_for(std::chrono::milliseconds(0)), std::future_status::ready) << "the start still waits";
    return start.get();
  }

  std::string SocketPath() const { return QFile::encodeName(m_folder + QStringLiteral("/") + kName).toStdString(); }

  QTemporaryDir m_root;
  QString m_folder;
  std::vector<std::string> m_opened;
};

TEST_F(OpenRequestEndpointTest, AnyNameReachesTheRunningWindowByteForByte) {
  std::unique_ptr<OpenRequestEndpoint> window = ServingWindow();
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
  RunEventLoopFor(50);
  EXPECT_EQ(m_opened, names);
}

TEST_F(OpenRequestEndpointTest, AStartWithoutAFileOpensItsOwnWindowBesideARunningOne) {
  std::unique_ptr<OpenRequestEndpoint> window = ServingWindow();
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

  std::unique_ptr<OpenRequestEndpoint> window = ServingWindow();
  std::future<Start> start = StartWith("/pictures/after-the-kill.bmp");
  EXPECT_EQ(Await(start), Start::HandedOver);
  RunEventLoopFor(20);
  EXPECT_EQ(m_opened, std::vector<std::string>{"/pictures/after-the-kill.bmp"});
}

TEST_F(OpenRequestEndpointTest, ARequestDuringStartUpIsAnsweredOnceTheWindowServes) {
  std::unique_ptr<OpenRequestEndpoint> window = Endpoint();
  ASSERT_EQ(window->Begin(nullptr), Start::Serving);
  std::future<Start> start = StartWith("/pictures/early.bmp");
  RunEventLoopFor(300);
  EXPECT_EQ(start.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "answered before the window was up";
  window->Serve([this](const CString& path) { m_opened.push_back(path.str()); });
  EXPECT_EQ(Await(start), Start::HandedOver);
  RunEventLoopFor(20);
  EXPECT_EQ(m_opened, std::vector<std::string>{"/pictures/early.bmp"});
}

TEST_F(OpenRequestEndpointTest, AWindowThatEndsBeforeItAnswersLeavesTheNameToTheStart) {
  std::unique_ptr<OpenRequestEndpoint> window = Endpoint();
  ASSERT_EQ(window->Begin(nullptr), Start::Serving);
  std::future<Start> start = StartWith("/pictures/not-lost.bmp");
  RunEventLoopFor(200);
  window.reset();  // its start-up failed: it never served
  // The start looks again, finds nobody and becomes the window itself, which
  // then opens its file as usual.
  EXPECT_EQ(Await(start), Start::Serving);
}

TEST_F(OpenRequestEndpointTest, AWindowThatDoesNotAnswerLeavesTheStartToOpenItsOwn) {
  std::unique_ptr<OpenRequestEndpoint> window = Endpoint();
  ASSERT_EQ(window->Begin(nullptr), Start::Serving);
  // Never served, never closed: hung, as far as the start can tell.
  std::future<Start> start = StartWith("/pictures/hung.bmp");
  EXPECT_EQ(Await(start), Start::Alone);
}

TEST_F(OpenRequestEndpointTest, RequestsWaitUntilAModalDialogCloses) {
  std::unique_ptr<OpenRequestEndpoint> window = ServingWindow();
  bool answeredDuringTheDialog = false;
  std::size_t openedDuringTheDialog = 99;
  QTimer::singleShot(0, [&] {
    std::future<Start> start = StartWith("/pictures/behind-the-box.bmp");
    answeredDuringTheDialog = Await(start) == Start::HandedOver;
    RunEventLoopFor(300);
    openedDuringTheDialog = m_opened.size();
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  AfxMessageBox("A box in the way", MB_OK);
  EXPECT_TRUE(answeredDuringTheDialog);
  EXPECT_EQ(openedDuringTheDialog, 0u);
  RunEventLoopFor(300);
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
  std::unique_ptr<OpenRequestEndpoint> window = ServingWindow();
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
  RunEventLoopFor(20);
  EXPECT_EQ(m_opened, std::vector<std::string>{"/pictures/well-formed.bmp"});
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
  std::unique_ptr<OpenRequestEndpoint> window = Endpoint();
  EXPECT_EQ(window->Begin(nullptr), Start::Serving);
  struct stat st {};
  ASSERT_EQ(::lstat(folder.constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OpenRequestEndpointTest, AnotherUserCannotReachTheEndpoint) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::unique_ptr<OpenRequestEndpoint> window = ServingWindow();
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

TEST(OpenRequestEndpointName, OneNamePerUserAndDisplay) {
  const QString base = OpenRequestEndpointName(1000, QStringLiteral("xcb"), QStringLiteral(":0"));
  EXPECT_EQ(base, QStringLiteral("open-1000-xcb-%3A0"));
  // Forms of the same X display.
  for (const char* same : {":0.0", ":0.1", "unix:0"})
    EXPECT_EQ(OpenRequestEndpointName(1000, QStringLiteral("xcb"), QString::fromLatin1(same)), base) << same;
  // Another display, another user, another kind of display.
  for (const QString& other : {OpenRequestEndpointName(1000, QStringLiteral("xcb"), QStringLiteral(":1")),
                               OpenRequestEndpointName(1000, QStringLiteral("xcb"), QStringLiteral("host:0")),
                               OpenRequestEndpointName(1001, QStringLiteral("xcb"), QStringLiteral(":0")),
                               OpenRequestEndpointName(1000, QStringLiteral("wayland"), QStringLiteral(":0"))})
    EXPECT_NE(other, base);
  // Nothing that means something in a path.
  const QString odd = OpenRequestEndpointName(0, QStringLiteral("wayland"), QStringLiteral("../run/w a/y"));
  EXPECT_FALSE(odd.contains(u'/'));
  EXPECT_FALSE(odd.contains(u' '));
  EXPECT_NE(odd, OpenRequestEndpointName(0, QStringLiteral("wayland"), QStringLiteral("..%2Frun%2Fw%20a%2Fy")));
}

}  // namespace
