// Whether the session bus is at hand without starting one: only then does the
// start connect to it from a thread of its own.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/qt/SessionBus.h"

namespace {

TEST(SessionBusAtHand, OnlyAnAddressOrTheSessionSocketMeansABus) {
  char folderName[] = "/tmp/vistrel-bus-XXXXXX";
  ASSERT_NE(mkdtemp(folderName), nullptr);
  const std::string withSocket = std::string(folderName) + "/with";
  const std::string withFile = std::string(folderName) + "/file";
  const std::string empty = std::string(folderName) + "/empty";
  for (const std::string& dir : {withSocket, withFile, empty}) ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = withSocket + "/bus";
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::FILE* file = std::fopen((withFile + "/bus").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);

  const struct {
    const char* address;
    std::string runtime;
    bool atHand;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", "", true},
      {"unix:abstract=/tmp/dbus-x;unix:path=/x", "", true},
      {"autolaunch:", withSocket, false},  // an address that starts a bus
      {"unix:path=/x;autolaunch:", "", false},
      {nullptr, withSocket, true},  // the login session's socket
      {"", withSocket, true},
      {nullptr, withFile, false},  // a file of that name is no bus
      {nullptr, empty, false},
      {nullptr, "", false},
      {nullptr, "relative", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SessionBusAtHand(c.address, c.runtime.empty() ? nullptr : c.runtime.c_str()), c.atHand)
        << (c.address ? c.address : "(no address)") << " / " << c.runtime;
  }
  close(listener);
  std::filesystem::remove_all(folderName);
}

}  // namespace
