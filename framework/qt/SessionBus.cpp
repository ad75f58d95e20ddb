/*
 * Judges by the two strings and a stat, without connecting; a non-empty address decides alone, and
 * runtimeDir is then ignored.
 */
#include "framework/qt/SessionBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

bool SessionBusAtHand(const char* address, const char* runtimeDir) {
  if (address != nullptr && *address != '\0') {
    // Addresses are tried one after the other, separated by ';'.
    const std::string addresses = std::string(";") + address;
    // The ';' put in front lets this one search also match an autolaunch entry that comes first.
    return addresses.find(";autolaunch:") == std::string::npos;
  }
  if (runtimeDir == nullptr || runtimeDir[0] != '/') return false;
  struct stat st {};
  const std::string socket = std::string(runtimeDir) + "/bus";
  return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}
