// A private Wayland compositor for the end-to-end tests: weston as the
// distribution ships it, drawing with its CPU renderer, listening on a socket
// in a runtime folder of its own. Two kinds:
// - inside a private Xvfb (weston's x11 backend): its output is an X window
//   at the top left of the X screen, read back from there, and the pointer
//   and the keyboard of the X server (driven with xdotool) are its seat;
// - headless: no input at all, its output read back through the
//   compositor's screenshot protocol (weston-screenshooter).
// Everything, the compositor and the clients it started, goes with the object.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/ChildProcess.h"
#include "e2e/ScreenImage.h"
#include "e2e/XSession.h"

// The compositor ended, or never made its socket, on a machine that has it.
class CompositorDidNotStart : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WestonSession {
 public:
  enum class Backend { InsideXvfb, Headless };

  // What is missing for a session of this kind, or empty.
  static std::string MissingTools(Backend backend);

  // An output of width × height in the compositor's logical units, at
  // `scale` device pixels per unit. Throws CompositorDidNotStart (with the
  // end of the compositor's log) or std::runtime_error.
  WestonSession(Backend backend, int width, int height, int scale);
  ~WestonSession();
  WestonSession(const WestonSession&) = delete;
  WestonSession& operator=(const WestonSession&) = delete;

  int scale() const { return scale_; }
  const std::filesystem::path& scratch() const { return scratch_.path(); }
  // The environment of a program on this compositor: its socket, Qt's
  // Wayland platform, no X display, private settings and runtime folders.
  const Environment& ClientEnvironment() const { return clientEnvironment_; }

  // The compositor's output in device pixels; empty when it cannot be read.
  ScreenImage Shot() const;

  // Input, inside Xvfb only; positions in the output's device pixels.
  bool HasInput() const { return x_ != nullptr; }
  void ClickAt(int x, int y) const;
  void Keys(const std::vector<std::string>& keys) const;
  void Type(const std::string& text) const;
  // Moves the pointer onto the desktop's panel, off every window: the
  // compositor draws the pointer into its output.
  void ParkPointer() const;

 private:
  ScreenImage ShotThroughScreenshooter() const;
  void SyncPointer() const;

  int width_;
  int height_;
  int scale_;
  ScratchFolder scratch_;
  std::unique_ptr<XSession> x_;
  std::unique_ptr<ChildProcess> compositor_;
  Environment compositorEnvironment_;
  Environment clientEnvironment_;
};
