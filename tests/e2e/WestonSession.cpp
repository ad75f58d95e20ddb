#include "e2e/WestonSession.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

using std::chrono::seconds;

constexpr const char* kSocketName = "wayland-e2e";

// Names of the environment that would lead a program to another display or
// session, change its scale or move its files.
const std::vector<std::string> kDroppedNames = {
    "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
    "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS", "GDK_SCALE"};
const std::vector<std::string> kDroppedPrefixes = {"QT_"};

// No animation to wait for when a window maps; no on-screen keyboard that
// would rise over the window when a text field takes the focus; no blanking
// or locking however long a slow run takes.
constexpr const char* kConfig =
    "[core]\n"
    "idle-time=0\n"
    "[shell]\n"
    "animation=none\n"
    "close-animation=none\n"
    "startup-animation=none\n"
    "focus-animation=none\n"
    "locking=false\n"
    "panel-position=top\n"
    "[input-method]\n"
    "path=\n";

std::string LastLines(const std::filesystem::path& file, std::size_t count) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) out += lines[i] + "\n";
  return out;
}

// A binary PPM (P6, 8 bits) as ImageMagick writes it; empty when it is not one.
ScreenImage ParsePpm(const std::string& bytes) {
  std::size_t at = 0;
  auto number = [&]() -> long {
    for (;;) {
      while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
      if (at < bytes.size() && bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
        continue;
      }
      break;
    }
    long value = -1;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
      value = (value < 0 ? 0 : value * 10) + (bytes[at++] - '0');
    return value;
  };
  if (bytes.compare(0, 2, "P6") != 0) return {};
  at = 2;
  const long width = number(), height = number(), maxValue = number();
  ++at;  // the one white-space character before the samples
  if (width <= 0 || height <= 0 || maxValue != 255 || bytes.size() - at < std::size_t(width * height * 3)) return {};
  ScreenImage out{int(width), int(height)};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  for (std::uint32_t& pixel : out.pixels) {
    pixel = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    p += 3;
  }
  return out;
}

}  // namespace

std::string WestonSession::MissingTools(Backend backend) {
  std::vector<const char*> tools = {"weston"};
  if (backend == Backend::InsideXvfb) {
    tools.insert(tools.end(), {"Xvfb", "xdotool"});
  } else {
    tools.insert(tools.end(), {"weston-screenshooter", "convert"});
  }
  std::string missing;
  for (const char* tool : tools)
    if (!ProgramInPath(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
  return missing;
}

WestonSession::WestonSession(Backend backend, int width, int height, int scale)
    : width_(width), height_(height), scale_(scale), scratch_("vistrel-e2e-weston") {
  const std::filesystem::path config = scratch_.path() / "config";
  const std::filesystem::path runtime = scratch_.path() / "runtime";
  std::filesystem::create_directory(config);
  std::filesystem::create_directory(runtime);
  chmod(runtime.c_str(), 0700);
  const std::filesystem::path westonIni = scratch_.path() / "weston.ini";
  std::ofstream(westonIni) << kConfig;
  const std::filesystem::path log = scratch_.path() / "weston.log";

  Environment add = {"XDG_RUNTIME_DIR=" + runtime.string()};
  std::vector<std::string> argv = {"weston", "--socket=" + std::string(kSocketName), "--config=" + westonIni.string(),
                                   "--log=" + log.string(), "--use-pixman", "--width=" + std::to_string(width),
                                   "--height=" + std::to_string(height), "--scale=" + std::to_string(scale)};
  if (backend == Backend::InsideXvfb) {
    // The X screen is just the compositor's window, which sits at its top left.
    x_ = std::make_unique<XSession>(width * scale, height * scale);
    add.push_back("DISPLAY=" + x_->display());
    argv.push_back("--backend=x11-backend.so");
  } else {
    // The screenshot protocol is open to every client only with --debug.
    argv.insert(argv.end(), {"--backend=headless-backend.so", "--debug"});
  }
  compositorEnvironment_ = CleanEnvironment(kDroppedNames, kDroppedPrefixes, add);

  ChildProcess::Options options;
  options.environment = compositorEnvironment_;
  options.outputFile = (scratch_.path() / "weston.out").string();
  compositor_ = std::make_unique<ChildProcess>(argv, options);
  const std::filesystem::path socket = runtime / kSocketName;
  const bool listening = PollUntil(
      [&] { return std::filesystem::exists(socket) || !compositor_->Running(); }, seconds(30),
      std::chrono::milliseconds(20));
  if (!compositor_->Running())
    throw CompositorDidNotStart("weston ended at its start; the end of its log:\n" + LastLines(log, 15) +
                                LastLines(options.outputFile, 5));
  if (!listening) throw std::runtime_error("weston made no socket in 30 s; the end of its log:\n" + LastLines(log, 15));

  if (x_) SyncPointer();

  clientEnvironment_ = CleanEnvironment(
      kDroppedNames, kDroppedPrefixes,
      {"WAYLAND_DISPLAY=" + std::string(kSocketName), "XDG_RUNTIME_DIR=" + runtime.string(),
       "XDG_SESSION_TYPE=wayland", "QT_QPA_PLATFORM=wayland", "XDG_CONFIG_HOME=" + config.string(), "NO_AT_BRIDGE=1"});
}

WestonSession::~WestonSession() {
  compositor_.reset();
  x_.reset();
}

ScreenImage WestonSession::Shot() const {
  if (!x_) return ShotThroughScreenshooter();
  ScreenImage screen = CaptureScreen(x_->display());
  if (screen.width != width_ * scale_ || screen.height != height_ * scale_) return {};
  return screen;
}

ScreenImage WestonSession::ShotThroughScreenshooter() const {
  // It writes one PNG named by the second into the folder it runs in: a fresh
  // folder for each shot, read back as PPM through ImageMagick.
  const ScratchFolder folder("shot");
  int status = -1;
  RunAndRead({"sh", "-c", "cd \"$1\" && exec weston-screenshooter", "sh", folder.path().string()},
             clientEnvironment_, seconds(15), &status);
  if (status != 0) return {};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path(), error)) {
    if (entry.path().extension() != ".png") continue;
    return ParsePpm(RunAndRead({"convert", entry.path().string(), "-depth", "8", "ppm:-"}, compositorEnvironment_,
                               seconds(15)));
  }
  return {};
}

void WestonSession::ClickAt(int x, int y) const {
  if (!x_) throw std::logic_error("a headless compositor has no pointer");
  x_->Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

void WestonSession::Keys(const std::vector<std::string>& keys) const {
  if (!x_) throw std::logic_error("a headless compositor has no keyboard");
  std::vector<std::string> args = {"key", "--delay", "20"};
  args.insert(args.end(), keys.begin(), keys.end());
  x_->Xdotool(args);
}

void WestonSession::Type(const std::string& text) const {
  if (!x_) throw std::logic_error("a headless compositor has no keyboard");
  x_->Xdotool({"type", "--delay", "10", text});
}

void WestonSession::SyncPointer() const {
  // The x11 backend moves its pointer by the difference between two X
  // positions, from where it believes the pointer to be; where the X pointer
  // already lay over the window when it was mapped, that belief can be off by
  // the pointer's start. Pushed into two opposite corners, both pointers stop
  // at the edges and agree from then on.
  const bool mapped = PollUntil(
      [&] { return !x_->Xdotool({"search", "--onlyvisible", "--class", "^weston"}).empty(); }, seconds(30),
      std::chrono::milliseconds(50));
  if (!mapped) throw std::runtime_error("the compositor's window does not show on the X screen");
  const int right = width_ * scale_ - 1, bottom = height_ * scale_ - 1;
  x_->Xdotool({"mousemove", "0", "0"});
  x_->Xdotool({"mousemove", std::to_string(right), std::to_string(bottom)});
  x_->Xdotool({"mousemove", "0", "0"});
  ParkPointer();
}

void WestonSession::ParkPointer() const {
  if (!x_) return;
  x_->Xdotool({"mousemove", std::to_string(width_ * scale_ / 2), "2"});
}
