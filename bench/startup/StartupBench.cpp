// Start to painted window, as the user sees it on an X server: each program is
// started as a process of its own, and the time runs from just before the
// start until the pixel at the centre of its first mapped window shows one of
// the colours that its picture (or, for the empty window, its background)
// has. The programs take turns, run after run, so that drift of the machine
// falls on all of them alike; the figures are medians, and the ratios are the
// medians of the ratios run by run.
//
//   startup_bench [RUNS] [--baseline VIEWER]
//                                   Vistrel on the 300- and 600-dpi page, the
//                                   empty Qt window, the same main window in
//                                   plain Qt, that main window with one word
//                                   of text and no bars (what the first text
//                                   costs), and feh on both pages when it is
//                                   installed; with a baseline, another
//                                   build of the viewer (an earlier version)
//                                   takes its turns beside them on both pages
//   startup_bench --once COLOURS -- COMMAND [ARG...]
//                                   one start of any command; COLOURS is a comma-
//                                   separated list of RRGGBB; prints the time
//
// The pages are the sample page (300 dpi, 2480 x 3508) and the same page with
// every pixel doubled (600 dpi, 4960 x 7016), both with the colour table
// changed to two colours that nothing else on the screen has, so that the
// centre pixel tells the picture apart from menus, toolbars and backgrounds.
// Needs DISPLAY (for instance Xvfb :N -screen 0 1920x1080x24) and runs each
// program with its own settings folder. Every Xlib include stays in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kInk = 0x123456;    // the page's black
constexpr std::uint32_t kPaper = 0xFEDCBA;  // the page's white
constexpr std::uint32_t kQtWindow = 0xEFEFEF;  // Qt's default window background
constexpr double kGiveUpMs = 10000;

struct Program {
  std::string name;
  std::vector<std::string> command;
  std::vector<std::uint32_t> colours;
};

// The pixel at the centre of the window, 0xRRGGBB; false when it cannot be read.
bool CentrePixel(Display* display, Window window, std::uint32_t* pixel) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage* image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  *pixel = std::uint32_t(value & 0xFFFFFF);
  return true;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }  // a window that went away meanwhile

// Starts the command and waits for its first painted window. Milliseconds, or
// a negative value when it never showed one of the colours.
double TimeFirstPaint(Display* display, const Program& program, const std::string& settings) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);  // forget the events of earlier runs

  std::vector<char*> argv;
  for (const std::string& word : program.command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (child < 0) return -1;

  double ms = -1;
  Window window = 0;
  for (;;) {
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (elapsed > kGiveUpMs) break;
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && window == 0) window = event.xmap.window;
    }
    std::uint32_t pixel = 0;
    if (window != 0 && CentrePixel(display, window, &pixel) &&
        std::find(program.colours.begin(), program.colours.end(), pixel) != program.colours.end()) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return -1;  // ended without painting
    std::this_thread::sleep_for(std::chrono::microseconds(window ? 100 : 200));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XSelectInput(display, DefaultRootWindow(display), NoEventMask);
  XSync(display, True);
  return ms;
}

void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t Get32(const std::vector<unsigned char>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// The sample page with the two colours, at its own resolution or doubled.
bool WritePage(const std::string& sample, const std::string& path, int scale) {
  std::ifstream in(sample, std::ios::binary);
  std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 62 || Get32(file, 14) != 40) return false;
  const std::uint32_t width = Get32(file, 18), height = Get32(file, 22), offset = Get32(file, 10);
  const std::size_t stride = (width + 31) / 32 * 4;
  if (file.size() < offset + stride * height) return false;
  const std::uint32_t black = Get32(file, 54) & 0xFFFFFF;
  // Index 0 keeps its role (ink when it was black).
  Put32(file, 54, black == 0 ? kInk : kPaper);
  Put32(file, 58, black == 0 ? kPaper : kInk);
  if (scale == 2) {
    const std::uint32_t w2 = width * 2, h2 = height * 2;
    const std::size_t stride2 = (w2 + 31) / 32 * 4;
    std::vector<unsigned char> out(62 + stride2 * h2, 0);
    std::copy(file.begin(), file.begin() + 62, out.begin());
    Put32(out, 2, std::uint32_t(out.size()));
    Put32(out, 10, 62);
    Put32(out, 18, w2);
    Put32(out, 22, h2);
    Put32(out, 34, 0);
    for (std::uint32_t y = 0; y < h2; ++y) {
      const unsigned char* row = file.data() + offset + std::size_t(y / 2) * stride;
      unsigned char* to = out.data() + 62 + std::size_t(y) * stride2;
      for (std::uint32_t x = 0; x < w2; ++x) {
        if ((row[x / 16] >> (7 - (x / 2) % 8)) & 1) to[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
      }
    }
    file.swap(out);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return true;
}

bool OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t from = 0;
  while (from <= folders.size()) {
    const std::size_t to = std::min(folders.find(':', from), folders.size());
    if (access((folders.substr(from, to - from) + "/" + name).c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<std::uint32_t> ParseColours(const char* text) {
  std::vector<std::uint32_t> colours;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    colours.push_back(std::uint32_t(std::strtoul(p, &end, 16)));
    p = *end == ',' ? end + 1 : end;
    if (end == p && *p) break;
  }
  return colours;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X server: set DISPLAY (for instance Xvfb :N -screen 0 1920x1080x24)\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXErrors);
  char folder[] = "/tmp/vistrel-startup-XXXXXX";
  if (!mkdtemp(folder)) return 2;
  const std::string temp = folder;

  if (argc >= 4 && std::strcmp(argv[1], "--once") == 0 && std::strcmp(argv[3], "--") == 0) {
    Program program{"command", std::vector<std::string>(argv + 4, argv + argc), ParseColours(argv[2])};
    const double ms = program.command.empty() ? -1 : TimeFirstPaint(display, program, temp);
    std::filesystem::remove_all(temp);
    if (ms < 0) return 1;
    std::printf("%.2f ms\n", ms);
    return 0;
  }

  int runs = 15;
  std::string baseline;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--baseline") == 0 && i + 1 < argc) {
      baseline = argv[++i];
    } else {
      runs = std::max(1, std::atoi(argv[i]));
    }
  }
  const std::string page300 = temp + "/page300.bmp", page600 = temp + "/page600.bmp";
  if (!WritePage(VISTREL_SAMPLE_PAGE, page300, 1) || !WritePage(VISTREL_SAMPLE_PAGE, page600, 2)) {
    std::fprintf(stderr, "cannot read the sample page\n");
    return 2;
  }
  std::vector<Program> programs = {
      {"empty Qt window", {VISTREL_EMPTY_WINDOW}, {kQtWindow}},
      {"Vistrel 300 dpi", {VISTREL_VIEWER, page300}, {kInk, kPaper}},
      {"Vistrel 600 dpi", {VISTREL_VIEWER, page600}, {kInk, kPaper}},
      {"plain Qt frame", {VISTREL_PLAIN_MAIN_WINDOW}, {kQtWindow}},
      {"one word of text", {VISTREL_PLAIN_MAIN_WINDOW, "l"}, {kQtWindow}},
  };
  const bool feh = OnPath("feh");
  if (feh) {
    programs.push_back({"feh 300 dpi", {"feh", page300}, {kInk, kPaper}});
    programs.push_back({"feh 600 dpi", {"feh", page600}, {kInk, kPaper}});
  }
  const std::size_t firstBaseline = programs.size();
  if (!baseline.empty()) {
    programs.push_back({"baseline 300 dpi", {baseline, page300}, {kInk, kPaper}});
    programs.push_back({"baseline 600 dpi", {baseline, page600}, {kInk, kPaper}});
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("QT_SCALE_FACTOR");

  std::vector<std::vector<double>> times(programs.size());
  for (int run = -1; run < runs; ++run) {  // run -1 warms the caches and is not counted
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const double ms = TimeFirstPaint(display, programs[i], temp);
      if (ms < 0) {
        std::fprintf(stderr, "%s: no painted window\n", programs[i].name.c_str());
        return 1;
      }
      if (run >= 0) times[i].push_back(ms);
    }
  }
  std::printf("start to painted window, %d runs each, %u cores\n", runs, std::thread::hardware_concurrency());
  for (std::size_t i = 0; i < programs.size(); ++i) {
    std::printf("  %-17s median %7.2f ms  (min %.2f, max %.2f)\n", programs[i].name.c_str(), Median(times[i]),
                *std::min_element(times[i].begin(), times[i].end()),
                *std::max_element(times[i].begin(), times[i].end()));
  }
  auto ratio = [&](std::size_t a, std::size_t b) {
    std::vector<double> r;
    for (int k = 0; k < runs; ++k) r.push_back(times[a][std::size_t(k)] / times[b][std::size_t(k)]);
    std::printf("  %s / %s: %.3f\n", programs[a].name.c_str(), programs[b].name.c_str(), Median(r));
  };
  ratio(1, 0);
  ratio(2, 0);
  ratio(3, 0);
  ratio(4, 0);
  ratio(1, 3);
  ratio(2, 3);
  if (feh) {
    ratio(1, 5);
    ratio(2, 6);
  }
  if (!baseline.empty()) {
    ratio(firstBaseline, 0);
    ratio(firstBaseline + 1, 0);
    ratio(1, firstBaseline);
    ratio(2, firstBaseline + 1);
  }
  std::filesystem::remove_all(temp);
  XCloseDisplay(display);
  return 0;
}
