#include "framework/qt/QtBackend.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QDBusConnection>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QThread>

#include "framework/core/App.h"
#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"
#include "framework/core/Dialog.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/View.h"
#include "framework/core/Native.h"
#include "framework/qt/ComboBoxWidget.h"
#include "framework/qt/CommonDialogs.h"
#include "framework/qt/DialogWidget.h"
#include "framework/qt/FrameWidget.h"
#include "framework/qt/QtSettingsStore.h"
#include "framework/qt/QtTesting.h"
#include "framework/qt/OpenRequestWatcher.h"
#include "framework/qt/QtText.h"
#include "framework/qt/SessionBus.h"
#include "framework/qt/StatusBarWidget.h"
#include "framework/qt/ToolBarWidget.h"
#include "framework/qt/ViewWidget.h"

namespace {

// Loads the font configuration on a thread of its own while Qt starts, and
// is joined before the first window is made: the first text laid out (menus,
// status bar) would otherwise load it on the GUI thread, and reading the
// configuration files is a large part of what start-up spends beyond an
// empty window. The library is the one Qt uses, already loaded; where there
// is none, nothing happens and Qt loads it when it needs it, as before.
class FontConfigurationAhead {
 public:
  FontConfigurationAhead() {
#if defined(__linux__)
    using InitFunction = int (*)();
    auto init = reinterpret_cast<InitFunction>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init) return;
    try {
      m_thread = std::thread([init] { init(); });
    } catch (const std::system_error&) {
      // No thread: Qt loads the configuration when it needs it.
    }
#endif
  }
  ~FontConfigurationAhead() { Join(); }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::thread m_thread;
};

// The platform the command line or the environment asks for; empty: Qt's default.
QByteArray RequestedPlatform(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] && (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
      return QByteArray(argv[i + 1]);
  }
  return qgetenv("QT_QPA_PLATFORM");
}

// Connects to the session bus on a thread of its own while Qt starts. On a
// desktop platform the first menu bar asks the bus whether the desktop shows
// menus in a global bar, and connecting would otherwise block the GUI thread
// for milliseconds at that point; Qt keeps the one connection, so the menu
// bar later finds it made. Offscreen and the like ask no bus and nothing is
// started. Nor is it where no bus is at hand: the D-Bus library would fork
// its helper that starts one from this thread, and a fork from a thread while
// others allocate can hang the child (the sanitizers' allocator lock); the
// menu bar then asks from the GUI thread, as it would without this.
class SessionBusAhead {
 public:
  SessionBusAhead(int argc, char** argv) {
    const QByteArray platform = RequestedPlatform(argc, argv);
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")) return;
    if (!SessionBusAtHand(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"))) return;
    // Qt takes the first thread that uses it for its main thread: this one,
    // before the other starts.
    QThread::currentThread();
    try {
      m_thread = std::thread([] { QDBusConnection::sessionBus(); });
    } catch (const std::system_error&) {
      // No thread: the menu bar connects when it needs the bus, as before.
    }
  }
  ~SessionBusAhead() { Join(); }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::thread m_thread;
};

// Loads, on threads of their own while the GUI thread builds the first
// window, what that window's first steps would otherwise load one after the
// other: the font database (the first text of the bars matches the
// application font against the installed fonts and their fallbacks), the
// image format plugins (the menu bar's extension icon is read by content,
// and finding its format loads every plugin, with libjpeg behind one of
// them) and the threads of Qt's painting pool (the toolbar's first paint
// spreads a fill over them, and starting them would fall to the GUI thread).
// Qt keeps all three for the whole process and guards them with its own
// locks, and none touches a widget; whichever thread comes second finds the
// work done.
class FirstWindowAhead {
 public:
  FirstWindowAhead() {
    Start(m_fonts, [] { QFontMetricsF(QGuiApplication::font()).height(); });
    Start(m_images, [] {
      // A few bytes of no known format: every plugin is asked.
      QByteArray probe("\0\0\0\0\0\0\0\0", 8);
      QBuffer buffer(&probe);
      if (buffer.open(QIODevice::ReadOnly)) QImageReader(&buffer).format();
      // A translucent fill of a few hundred rows is split over the pool and
      // starts its threads (six of them here, as the toolbar's paint does).
      QImage scratch(16, 384, QImage::Format_ARGB32_Premultiplied);
      scratch.fill(0);
      QPainter(&scratch).fillRect(scratch.rect(), QColor(0, 0, 0, 128));
    });
  }
  ~FirstWindowAhead() {
    if (m_fonts.joinable()) m_fonts.join();
    if (m_images.joinable()) m_images.join();
  }

 private:
  template <typename Work>
  static void Start(std::thread& thread, Work work) {
    try {
      thread = std::thread(work);
    } catch (const std::system_error&) {
      // No thread: the window loads it when it needs it, as before.
    }
  }

  std::thread m_fonts;
  std::thread m_images;
};

// The window a dialog or message box is modal to: the given window's, else
// whichever is active.
QWidget* DialogParent(NativeWindow* pParent) {
  QWidget* widget = qt_window::WidgetOf(pParent);
  if (widget) return widget->window();
  return QApplication::activeWindow();
}

void ApplyChildVisibility(QWidget* widget, const NativeCreateParams& params) {
  if (widget) widget->setVisible((params.dwStyle & WS_VISIBLE) != 0);
}

class QtBackend : public NativeBackend {
 public:
  QtBackend() = default;
  ~QtBackend() override { ShutDown(); }

  void Initialize(int& argc, char** argv) override {
    if (!QApplication::instance()) {
      m_sessionBus = std::make_unique<SessionBusAhead>(argc, argv);
      FontConfigurationAhead fonts;
      // Qt keeps a reference to the count and the array for the life of the
      // application, so both live here; its own options are taken out and
      // the rest handed back.
      m_argc = argc;
      m_argv.assign(argv, argv + argc);
      m_argv.push_back(nullptr);
      m_app = std::make_unique<QApplication>(m_argc, m_argv.data());
      fonts.Join();
      m_firstWindow = std::make_unique<FirstWindowAhead>();
      for (int i = 0; i < m_argc; ++i) argv[i] = m_argv[std::size_t(i)];
      if (m_argc < argc) argv[m_argc] = nullptr;
      argc = m_argc;
    }
    // The desktop matches the windows to the program's desktop entry by this
    // name (the program's file name).
    if (QGuiApplication::desktopFileName().isEmpty())
      QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
    // The framework decides when the program ends (its main window closed),
    // not the last window Qt sees go: a message box before the main window
    // exists is a last window too.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!m_idleConnection) {
      if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        m_idleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { OnIdle(); });
    }
  }

  std::unique_ptr<NativeFrame> CreateFrame(CFrameWnd* pOwner, const NativeCreateParams& params) override {
    if (!Ready()) return nullptr;
    // The frame's menu bar is the first to use the bus.
    if (m_sessionBus) m_sessionBus->Join();
    return std::make_unique<QtFrame>(pOwner, params);
  }

  std::unique_ptr<NativeWindow> CreateView(CView* pOwner, NativeWindow* pParent,
                                           const NativeCreateParams& params) override {
    if (!Ready()) return nullptr;
    QWidget* parent = qt_window::WidgetOf(pParent);
    auto view = std::make_unique<QtView>(pOwner, parent);
    QWidget* widget = view->Widget();
    if (auto* frame = qobject_cast<FrameWidget*>(parent)) {
      frame->AdoptView(widget);
    } else {
      qt_window::Move(widget, params.rect);
    }
    ApplyChildVisibility(widget, params);
    return view;
  }

  std::unique_ptr<NativeToolBar> CreateToolBar(CToolBar* pOwner, NativeWindow* pParent,
                                               const NativeCreateParams& params) override {
    if (!Ready()) return nullptr;
    QWidget* parent = qt_window::WidgetOf(pParent);
    auto bar = std::make_unique<QtToolBar>(pOwner, parent, params);
    if (auto* frame = qobject_cast<FrameWidget*>(parent)) frame->AdoptToolBar(bar->Bar());
    ApplyChildVisibility(bar->Widget(), params);
    m_toolBars.emplace_back(bar->Bar());
    return bar;
  }

  std::unique_ptr<NativeStatusBar> CreateStatusBar(CStatusBar* pOwner, NativeWindow* pParent,
                                                   const NativeCreateParams& params) override {
    if (!Ready()) return nullptr;
    QWidget* parent = qt_window::WidgetOf(pParent);
    auto bar = std::make_unique<QtStatusBar>(pOwner, parent, params);
    if (auto* frame = qobject_cast<FrameWidget*>(parent))
      frame->AdoptStatusBar(static_cast<QStatusBar*>(bar->Widget()));
    ApplyChildVisibility(bar->Widget(), params);
    return bar;
  }

  std::unique_ptr<NativeComboBox> CreateComboBox(CComboBox* pOwner, NativeWindow* pParent,
                                                 const NativeCreateParams& params) override {
    if (!Ready()) return nullptr;
    return std::make_unique<QtComboBox>(pOwner, qt_window::WidgetOf(pParent), params);
  }

  std::unique_ptr<NativeWindow> CreateChildWindow(CWnd* pOwner, NativeWindow* pParent,
                                                  const NativeCreateParams& params) override {
    if (!Ready()) return nullptr;
    auto window = std::make_unique<QtWindow<NativeWindow>>(MakeOwnerLink(pOwner),
                                                           new QWidget(qt_window::WidgetOf(pParent)));
    window->Move(params.rect);
    ApplyChildVisibility(window->Widget(), params);
    return window;
  }

  std::unique_ptr<NativeDialog> CreateDialog(CDialog* pOwner, NativeWindow* pParent,
                                             const DialogResource& dialogTemplate) override {
    if (!Ready()) return nullptr;
    return std::make_unique<QtDialog>(pOwner, DialogParent(pParent), dialogTemplate);
  }

  int RunMessageLoop() override {
    if (!Ready()) return -1;
    if (!m_bQuitRequested) {
      m_bInLoop = true;
      QApplication::exec();
      m_bInLoop = false;
    }
    m_bQuitRequested = false;
    // Windows the framework destroyed on the way out are deleted now, while
    // Qt is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return m_nExitCode;
  }

  void Quit(int nExitCode) override {
    m_nExitCode = nExitCode;
    // Quit before the loop runs (start-up failed) makes the loop return at
    // once. Qt's exit outside the loop would instead make every later event
    // loop (a message box's among them) return at once.
    m_bQuitRequested = true;
    if (m_bInLoop) QCoreApplication::exit(nExitCode);
  }

  int MessageBox(NativeWindow* pParent, const CString& text, const CString& caption, UINT nType) override {
    if (!Ready()) return IDCANCEL;
    return RunMessageBox(DialogParent(pParent), text, caption, nType);
  }

  BOOL RunFileDialog(NativeWindow* pParent, const NativeFileDialogRequest& request, CString& path) override {
    if (!Ready()) return FALSE;
    return ::RunFileDialog(DialogParent(pParent), request, path);
  }

  std::shared_ptr<SettingsStore> OpenSettings(const CString& registryKey, const CString& appName) override {
    return OpenUserSettings(registryKey, appName);
  }

  std::unique_ptr<OpenRequestEndpoint> CreateOpenRequestEndpoint(const CString& appName) override {
    if (!Ready()) return nullptr;
    return CreateOpenRequestEndpointForDisplay(ToQString(appName));
  }

  void ShutDown() {
    m_sessionBus.reset();
    m_firstWindow.reset();
    if (m_idleConnection) QObject::disconnect(m_idleConnection);
    m_idleConnection = {};
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_app.reset();
  }

 private:
  static bool Ready() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

  // The event loop is about to wait: the framework's idle work, then the
  // toolbars' buttons follow their commands' states.
  void OnIdle() {
    if (m_bInIdle) return;
    m_bInIdle = true;
    NativeEvents::Idle();
    std::erase_if(m_toolBars, [](const QPointer<ToolBarWidget>& bar) { return bar.isNull(); });
    const std::vector<QPointer<ToolBarWidget>> bars = m_toolBars;
    for (const QPointer<ToolBarWidget>& bar : bars)
      if (bar && bar->isVisible()) bar->UpdateCommandStates();
    m_bInIdle = false;
  }

  int m_argc = 0;
  std::vector<char*> m_argv;
  std::unique_ptr<SessionBusAhead> m_sessionBus;
  std::unique_ptr<FirstWindowAhead> m_firstWindow;
  std::unique_ptr<QApplication> m_app;
  QMetaObject::Connection m_idleConnection;
  std::vector<QPointer<ToolBarWidget>> m_toolBars;
  bool m_bInIdle = false;
  bool m_bQuitRequested = false;
  bool m_bInLoop = false;
  int m_nExitCode = 0;
};

QtBackend* g_pBackend = nullptr;

}  // namespace

NativeBackend* InstallQtBackend() {
  if (!g_pBackend) g_pBackend = new QtBackend;
  SetNativeBackend(g_pBackend);
  return g_pBackend;
}

void ShutDownQtBackend() {
  if (!g_pBackend) return;
  if (GetNativeBackend() == g_pBackend) SetNativeBackend(nullptr);
  delete g_pBackend;
  g_pBackend = nullptr;
}

int QtWinMain(int argc, char** argv) {
  InstallQtBackend();
  const int nExitCode = AfxWinMain(argc, argv);
  ShutDownQtBackend();
  return nExitCode;
}

namespace qt_testing {

QWidget* WidgetOf(const NativeWindow* pNative) { return qt_window::WidgetOf(pNative); }

}  // namespace qt_testing
