// A private X server for the end-to-end tests: Xvfb on a display number it
// picks itself (free at that moment), 24 bits per pixel, no window manager,
// and scratch folders for the settings and the runtime files of the programs
// it runs. Everything goes with the object.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/ChildProcess.h"

// A fresh folder under $TMPDIR (or /tmp), removed with all it holds.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& stem);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class XSession {
 public:
  // What is missing for a session (Xvfb, xdotool), or empty.
  static std::string MissingTools();

  // Starts the server with a screen of width × height; throws
  // std::runtime_error when it does not come up.
  XSession(int width, int height);
  ~XSession();

  const std::string& display() const { return display_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::filesystem::path& scratch() const { return scratch_.path(); }
  // The environment for a program on this server: DISPLAY, the xcb platform,
  // no scale factors, private settings and runtime folders.
  const Environment& ClientEnvironment() const { return clientEnvironment_; }

  // xdotool with these arguments; its stdout. Empty when it fails.
  std::string Xdotool(const std::vector<std::string>& args) const;
  // Another helper program (xprop, xwininfo) on this display.
  std::string Run(const std::vector<std::string>& argv) const;

 private:
  int width_;
  int height_;
  ScratchFolder scratch_;
  std::string display_;
  Environment clientEnvironment_;
  std::unique_ptr<ChildProcess> server_;
};

// Polls `condition` every `interval` until it holds or `limit` is over.
template <typename Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds interval = std::chrono::milliseconds(20));

void SleepFor(std::chrono::milliseconds duration);

template <typename Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds limit, std::chrono::milliseconds interval) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    SleepFor(interval);
  }
}
