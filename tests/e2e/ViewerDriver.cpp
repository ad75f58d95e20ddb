/*
 * Runs one viewer and works it from outside as a user would: xdotool finds its windows and sends
 * clicks and keys, and screenshots tell what it shows. Since the program answers in its own time,
 * most waits poll until the state is seen or a limit passes. FindView locates the picture and
 * keeps the view's rectangle and background colour. CompareNow and WaitForView measure by these,
 * so FindView must have succeeded first; the zoom box search and ClickIntoView use them too, but
 * have a fallback.
 */
#include "e2e/ViewerDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// VISTREL_E2E_TRACE=1 prints each step with the time since the start, to see
// where a slow or failing run spends its time.
void Trace(const std::string& what) {
  static const bool on = std::getenv("VISTREL_E2E_TRACE") != nullptr;
  // Set by the first call of the process, so times count from the first step traced and run on
  // across drivers.
  static const auto start = std::chrono::steady_clock::now();
  if (!on) return;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "[e2e %6lld ms] %s\n", static_cast<long long>(ms), what.c_str());
}

// VISTREL_E2E_SHOTS=DIR keeps the screen of each failed search or comparison
// there, as failed-N.ppm.
void KeepFailedShot(const ScreenImage& shot) {
  static int count = 0;
  const char* dir = std::getenv("VISTREL_E2E_SHOTS");
  if (!dir || !*dir) return;
  // The number runs on through the whole process, over all drivers; a new run starts at
  // failed-1.ppm again and writes over the earlier ones.
  const std::string path = std::string(dir) + "/failed-" + std::to_string(++count) + ".ppm";
  if (WritePpm(shot, path)) Trace("screen kept in " + path);
}

// The zoom box's edit field is the first stretch of the view's background
// colour of about this width from the top of the window.
constexpr int kMinEditFieldWidth = 40;
constexpr int kMaxEditFieldWidth = 200;
// From the edit field's right end to the middle of the box's arrow button.
constexpr int kArrowOffset = 9;
// The toolbar lies within this many rows of the top of the window (at the top
// of the screen, there being no window manager).
constexpr int kToolbarSearchHeight = 120;
// The colour of an edit field and of the view in Qt's default palette, until
// the view's own has been seen.
constexpr std::uint32_t kDefaultBaseColour = 0xFFFFFF;

std::vector<std::string> Lines(const std::string& text) {
  // Empty lines are dropped, so empty output gives an empty list, which the callers read as no
  // windows.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

Environment Joined(Environment environment, const Environment& more) {
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

}  // namespace

ViewerDriver::ViewerDriver(const XSession& session, const std::vector<std::string>& args,
                           const std::string& workingDirectory, const Environment& extraEnvironment)
    : session_(session), viewer_(session.scratch(), Joined(session.ClientEnvironment(), extraEnvironment), args,
                                 workingDirectory) {
  Trace("started " + ViewerProgram());
}

ViewerDriver::~ViewerDriver() = default;

std::vector<std::string> ViewerDriver::FindWindows(const std::string& titlePattern) const {
  // --all makes xdotool ask for both the process id and the title; by default either would do, and
  // windows of other viewers on the display would match.
  return Lines(session_.Xdotool(
      {"search", "--all", "--onlyvisible", "--pid", std::to_string(viewer_.process().pid()), "--name", titlePattern}));
}

std::vector<std::string> ViewerDriver::AllVisibleWindows() const {
  // Menus and pop-ups carry no title; every window has a class, if empty.
  return Lines(session_.Xdotool({"search", "--onlyvisible", "--class", ""}));
}

std::string ViewerDriver::WaitForWindow(const std::string& titlePattern, std::chrono::milliseconds limit) const {
  std::string id;
  PollUntil(
      [&] {
        const std::vector<std::string> found = FindWindows(titlePattern);
        // Only a single match counts. With two matching windows the wait goes on, so an empty
        // result can also mean that the pattern stayed ambiguous.
        if (found.size() == 1) id = found.front();
        return !id.empty();
      },
      limit, std::chrono::milliseconds(50));
  Trace("window \"" + titlePattern + "\": " + (id.empty() ? "none" : id));
  return id;
}

bool ViewerDriver::WaitForNoWindow(const std::string& titlePattern, std::chrono::milliseconds limit) const {
  // Also true for a window that has not come up yet, so a caller that means "closed" must have
  // seen it open before.
  const bool gone = PollUntil([&] { return FindWindows(titlePattern).empty(); }, limit, std::chrono::milliseconds(50));
  Trace("window \"" + titlePattern + "\" " + (gone ? "gone" : "still there"));
  return gone;
}

std::string ViewerDriver::WindowTitle(const std::string& id) const {
  std::string title = session_.Xdotool({"getwindowname", id});
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

std::optional<WindowGeometry> ViewerDriver::Geometry(const std::string& id) const {
  WindowGeometry g;
  int seen = 0;
  for (const std::string& line : Lines(session_.Xdotool({"getwindowgeometry", "--shell", id}))) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value, ++seen;
    if (key == "Y") g.y = value, ++seen;
    if (key == "WIDTH") g.width = value, ++seen;
    if (key == "HEIGHT") g.height = value, ++seen;
  }
  // All four values or nothing: a window that vanished meanwhile must not pass for one at 0,0.
  if (seen != 4) return std::nullopt;
  return g;
}

std::string ViewerDriver::MainWindow(std::chrono::milliseconds limit) {
  return WaitForWindow(" - Vistrel$", limit);
}

bool ViewerDriver::FindView(const ScreenImage& picture, std::string* why, std::chrono::milliseconds limit) {
  ScreenImage shot;
  std::optional<std::pair<int, int>> origin;
  PollUntil(
      [&] {
        // Each try takes a new picture of the screen, since the program may still be painting.
        shot = Shot();
        origin = LocatePicture(shot, picture);
        return origin.has_value();
      },
      limit, std::chrono::milliseconds(50));
  if (!origin) {
    KeepFailedShot(shot);
    *why = "the picture is nowhere on the screen (or in more than one place)";
    return false;
  }
  const auto [ox, oy] = *origin;
  // Two columns of leeway past the picture: one 300 wide at x = 100 covers 100 to 399, and the
  // strip is column 402.
  const int stripX = ox + picture.width + 2;
  if (stripX >= shot.width) {
    *why = "the picture leaves no background on its right to measure the view by";
    return false;
  }
  // The background is whatever colour the strip has beside the picture's top row. From there the
  // walks go right and down to the first other colour, which gives the exclusive edges. The
  // rectangle starts at the picture's own corner. A failed search returns before this and leaves
  // the earlier view in place.
  background_ = shot.at(stripX, oy);
  int right = stripX, bottom = oy;
  while (right < shot.width && shot.at(right, oy) == background_) ++right;
  while (bottom < shot.height && shot.at(stripX, bottom) == background_) ++bottom;
  view_ = ScreenRect{ox, oy, right, bottom};
  Trace("view at " + std::to_string(ox) + "," + std::to_string(oy) + " to " + std::to_string(right) + "," +
        std::to_string(bottom));
  return true;
}

Mismatch ViewerDriver::CompareNow(const ScreenImage& picture) const {
  return CompareView(Shot(), view_, {view_.left, view_.top}, picture, background_);
}

bool ViewerDriver::WaitForView(const ScreenImage& picture, Mismatch* last, std::chrono::milliseconds limit) const {
  const bool shown = PollUntil(
      [&] {
        *last = CompareNow(picture);
        return last->count == 0;
      },
      limit, std::chrono::milliseconds(30));
  Trace("view " + last->Describe());
  if (!shown) KeepFailedShot(Shot());
  return shown;
}

std::optional<ViewerDriver::EditField> ViewerDriver::FindZoomEditField(const ScreenImage& shot) const {
  // The field is taken to have the same colour as the view, so the measured background is used
  // once there is one.
  const std::uint32_t field = view_.empty() ? kDefaultBaseColour : background_;
  int firstRow = -1, lastRow = -1, centreX = -1, right = -1;
  for (int y = 0; y < std::min(shot.height, kToolbarSearchHeight); ++y) {
    // A stretch closed on both sides: the view's rows reach the window's edges.
    int runCentre = -1, runEnd = -1;
    for (int x = 1; x < shot.width && runCentre < 0;) {
      // A stretch starts only where the pixel to the left differs, so one that begins at column 0
      // is passed over; x starts at 1 to keep x - 1 on the screen.
      if (shot.at(x, y) != field || shot.at(x - 1, y) == field) {
        ++x;
        continue;
      }
      int end = x;
      while (end < shot.width && shot.at(end, y) == field) ++end;
      // A stretch from 60 to 180 is 120 wide and accepted, with centre 120 and right end 180. One
      // that runs to the screen's right edge has no closing pixel and is not.
      if (end < shot.width && end - x >= kMinEditFieldWidth && end - x <= kMaxEditFieldWidth)
        runCentre = (x + end) / 2, runEnd = end;
      x = end;
    }
    if (runCentre >= 0) {
      // The first row fixes the centre and right end; later rows only move the bottom, and the
      // first row without a stretch ends the field. Rows 10 to 29 give a click at y = 19.
      if (firstRow < 0) firstRow = y, centreX = runCentre, right = runEnd;
      lastRow = y;
    } else if (firstRow >= 0) {
      break;
    }
  }
  if (firstRow < 0) return std::nullopt;
  return EditField{centreX, (firstRow + lastRow) / 2, right};
}

bool ViewerDriver::ApplyZoomText(const std::string& text, std::string* why) {
  const std::optional<EditField> field = FindZoomEditField(Shot());
  if (!field) {
    *why = "no zoom box edit field found on the toolbar";
    return false;
  }
  Trace("zoom text \"" + text + "\"");
  ClickAt(field->x, field->y);
  // The click gives the box the focus; select all and type over it.
  Keys({"ctrl+a"});
  Type(text);
  // No Return is sent: the click moves the focus out of the box. True means only that the input
  // was sent, so the caller has to check the view for the new zoom.
  ClickIntoView();
  return true;
}

bool ViewerDriver::ChooseFromZoomList(int steps, std::string* why) {
  const std::optional<EditField> field = FindZoomEditField(Shot());
  if (!field) {
    *why = "no zoom box edit field found on the toolbar";
    return false;
  }
  // The list is a window without a title, so it is noticed by the count of visible windows on the
  // whole display. No other window may open or close meanwhile.
  const std::vector<std::string> before = AllVisibleWindows();
  // The arrow button sits right after the edit field.
  ClickAt(field->right + kArrowOffset, field->y);
  if (!PollUntil([&] { return AllVisibleWindows().size() > before.size(); }, std::chrono::seconds(5))) {
    *why = "the zoom box's list does not open";
    return false;
  }
  Trace("zoom list open, " + std::to_string(steps) + " down");
  // Two steps send Down, Down, Return; zero sends Return alone. A negative number would turn into
  // a huge size.
  std::vector<std::string> keys(std::size_t(steps), "Down");
  keys.push_back("Return");
  Keys(keys);
  if (!PollUntil([&] { return AllVisibleWindows().size() == before.size(); }, std::chrono::seconds(5))) {
    *why = "the zoom box's list stays open";
    return false;
  }
  return true;
}

void ViewerDriver::ClickIntoView() {
  if (!view_.empty()) {
    // Right and bottom are exclusive, so this is a point just inside the corner farthest from the
    // picture's origin.
    ClickAt(view_.right - 5, view_.bottom - 5);
    return;
  }
  // Not located yet: the middle of the main window is the view's.
  const std::optional<WindowGeometry> g = Geometry(MainWindow(std::chrono::seconds(5)));
  if (g) ClickAt(g->x + g->width / 2, g->y + g->height / 2);
}

bool ViewerDriver::FillScreen(const std::string& id, std::chrono::milliseconds limit) const {
  session_.Xdotool({"windowsize", id, std::to_string(session_.width()), std::to_string(session_.height())});
  // The X server resizes on its own time, so the size is read back until it fits. A view located
  // before the resize keeps its old rectangle until FindView runs again.
  return PollUntil(
      [&] {
        const std::optional<WindowGeometry> g = Geometry(id);
        return g && g->width == session_.width() && g->height == session_.height();
      },
      limit);
}

bool ViewerDriver::OpenThroughDialog(const std::string& path, std::string* why, std::chrono::milliseconds limit) {
  // Gives the main window the focus, without which Ctrl+O would go elsewhere.
  ClickIntoView();
  Keys({"ctrl+o"});
  if (WaitForWindow("^Open", limit).empty()) {
    *why = "Ctrl+O shows no Open dialog";
    return false;
  }
  Type(path);
  Keys({"Return"});
  // The path has been sent, no more: whether the file opened or a message came is for the caller
  // to find out.
  return true;
}

void ViewerDriver::ClickAt(int x, int y) {
  session_.Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// The keys go to whichever window has the focus, so callers click or wait for a dialog first.
void ViewerDriver::Keys(const std::vector<std::string>& keys) {
  Trace("keys " + (keys.empty() ? std::string() : keys.front()));
  std::vector<std::string> args = {"key", "--delay", "20"};
  args.insert(args.end(), keys.begin(), keys.end());
  session_.Xdotool(args);
}

void ViewerDriver::Type(const std::string& text) { session_.Xdotool({"type", "--delay", "10", text}); }
