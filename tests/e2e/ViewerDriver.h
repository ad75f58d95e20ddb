// Drives the built viewer on a private X server the way a person does: with
// the pointer and the keyboard through xdotool, reading back only what the
// screen shows and what the X server knows of the windows.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ChildProcess.h"
#include "e2e/ExpectedView.h"
#include "e2e/ScreenImage.h"
#include "e2e/ViewerProcess.h"
#include "e2e/XSession.h"

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class ViewerDriver {
 public:
  // Starts the program with these arguments (none, or a file to open), in
  // `workingDirectory` when one is given, with `extraEnvironment` added to the
  // session's ("NAME=value").
  ViewerDriver(const XSession& session, const std::vector<std::string>& args,
               const std::string& workingDirectory = {}, const Environment& extraEnvironment = {});
  ~ViewerDriver();  // kills the program if it still runs

  ChildProcess& process() { return viewer_.process(); }
  // What the program wrote to stdout and stderr so far.
  std::string Output() const { return viewer_.Output(); }

  // ---- windows ---------------------------------------------------------------------
  // Visible windows of the program whose title matches the regular expression.
  std::vector<std::string> FindWindows(const std::string& titlePattern) const;
  // Polls until exactly one such window exists; its id, or empty after `limit`.
  std::string WaitForWindow(const std::string& titlePattern, std::chrono::milliseconds limit) const;
  // Polls until no such window is left.
  bool WaitForNoWindow(const std::string& titlePattern, std::chrono::milliseconds limit) const;
  std::string WindowTitle(const std::string& id) const;
  std::optional<WindowGeometry> Geometry(const std::string& id) const;
  // The main window ("<document> - Vistrel"), waiting for it first.
  std::string MainWindow(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Makes the window as large as the screen (with no window manager it sits
  // at (0, 0), so it covers it) and waits until the server reports that size.
  bool FillScreen(const std::string& id, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Every visible window on the server, the program's menus and pop-ups among them.
  std::vector<std::string> AllVisibleWindows() const;

  // ---- the view ---------------------------------------------------------------------
  ScreenImage Shot() const { return CaptureScreen(session_.display()); }
  // Waits until `picture` shows on the screen and takes its place as the view's
  // top-left corner; measures the view's extent from there (the picture must
  // leave a strip of background on its right). False with a reason after `limit`.
  bool FindView(const ScreenImage& picture, std::string* why,
                std::chrono::milliseconds limit = std::chrono::seconds(20));
  const ScreenRect& view() const { return view_; }
  // The window was made larger by this much: so is the view.
  void GrowView(int dx, int dy) { view_.right += dx, view_.bottom += dy; }
  std::uint32_t background() const { return background_; }
  // Polls until the view shows `picture` at its top left on `background`.
  // The last comparison is kept in *last.
  bool WaitForView(const ScreenImage& picture, Mismatch* last,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  Mismatch CompareNow(const ScreenImage& picture) const;

  // ---- input -------------------------------------------------------------------------
  // A click into the zoom box's edit field, select all, the text typed, then a
  // click into the view, which takes the focus and makes the box apply it.
  // Before FindView, the click goes to the middle of the main window.
  bool ApplyZoomText(const std::string& text, std::string* why);
  // Opens the zoom box's list with its arrow, moves `steps` entries down with
  // the keyboard and takes that entry with Return. The focus stays in the box.
  bool ChooseFromZoomList(int steps, std::string* why);
  void ClickIntoView();
  // File Open as a person makes it: a click into the view, Ctrl+O, the path
  // typed into the dialog's file name field, then Return. False with a reason
  // when no Open dialog shows within `limit`.
  bool OpenThroughDialog(const std::string& path, std::string* why,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));
  void Keys(const std::vector<std::string>& keys);
  void Type(const std::string& text);
  void ClickAt(int x, int y);

 private:
  struct EditField {
    int x, y;   // its middle
    int right;  // the first column past its white
  };
  std::optional<EditField> FindZoomEditField(const ScreenImage& shot) const;

  const XSession& session_;
  ViewerProcess viewer_;
  ScreenRect view_;
  std::uint32_t background_ = 0;
};
