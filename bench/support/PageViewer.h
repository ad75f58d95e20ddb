// The real program for the GUI benchmarks: its windows with the 600-dpi text
// page open (4960 x 7016, 1 bit), in a full-HD window, offscreen unless
// QT_QPA_PLATFORM says otherwise (on an X server: QT_QPA_PLATFORM=xcb
// DISPLAY=:N, with a screen of at least 1920 x 1080). The driving is
// running_viewer's (tests/support/viewer); this adds the page and the X
// server's round trip. Header only: each benchmark is one program.
//
//   int main(int argc, char** argv) {
//     PageViewer viewer;
//     if (!viewer.Start(argc, argv)) return 2;   // also benchmark::Initialize
//     ... register, run ...
//   }                                           // closes the program
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifdef VISTREL_BENCH_XCB
#include <xcb/xcb.h>
#endif

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include "document/VistrelDoc.h"
#include "framework/core/App.h"
#include "framework/core/ControlBar.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"
#include "framework/core/Testing.h"
#include "framework/core/View.h"
#include "framework/qt/QtBackend.h"
#include "resources/resource.h"
#include "shell/Vistrel.h"
#include "tests/support/viewer/RunningViewer.h"

namespace bench_viewer {

constexpr int kPageWidth = 4960;
constexpr int kPageHeight = 7016;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

inline void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// A page of text at 600 dpi: white, with lines of glyph-sized black shapes
// (stems, bowls, bars) in words, margins and paragraph gaps.
inline std::vector<unsigned char> TextPageFile() {
  const std::size_t stride = (kPageWidth + 31) / 32 * 4;
  const std::size_t offset = 14 + 40 + 8;
  std::vector<unsigned char> file(offset + stride * kPageHeight, 0xFF);
  file[0] = 'B';
  file[1] = 'M';
  Put32(file, 2, std::uint32_t(file.size()));
  Put32(file, 6, 0);
  Put32(file, 10, std::uint32_t(offset));
  Put32(file, 14, 40);
  Put32(file, 18, kPageWidth);
  Put32(file, 22, kPageHeight);
  Put32(file, 26, 1 | (1u << 16));  // one plane, one bit
  for (std::size_t i = 30; i < 54; ++i) file[i] = 0;
  Put32(file, 54, 0x000000);  // index 0 black
  Put32(file, 58, 0xFFFFFF);  // index 1 white

  auto clear = [&](int x, int y) {  // y from the top; rows are stored bottom-up
    unsigned char& byte = file[offset + std::size_t(kPageHeight - 1 - y) * stride + std::size_t(x / 8)];
    byte = static_cast<unsigned char>(byte & ~(0x80 >> (x % 8)));
  };
  std::mt19937 random(7);
  constexpr int kMargin = 600, kLine = 140, kGlyphHeight = 84, kGlyphWidth = 56, kStroke = 9;
  for (int top = kMargin; top + kLine < kPageHeight - kMargin; top += kLine) {
    if (random() % 9 == 0) continue;  // a gap between paragraphs
    int x = kMargin;
    while (x + kGlyphWidth < kPageWidth - kMargin) {
      const int letters = 2 + int(random() % 8);
      for (int l = 0; l < letters && x + kGlyphWidth < kPageWidth - kMargin; ++l, x += kGlyphWidth + 10) {
        const unsigned shape = random() % 4;
        for (int dy = 0; dy < kGlyphHeight; ++dy) {
          for (int dx = 0; dx < kGlyphWidth; ++dx) {
            const int cx = dx - kGlyphWidth / 2, cy = dy - kGlyphHeight / 2;
            const int r2 = cx * cx * 9 / 4 + cy * cy;
            bool black = false;
            if (shape == 0) black = dx < kStroke;                                    // a stem
            if (shape == 1) black = r2 < 42 * 42 && r2 > 30 * 30;                    // a bowl
            if (shape == 2) black = dx < kStroke || (dy > 38 && dy < 38 + kStroke);  // a stem and a bar
            if (shape == 3) black = std::abs(cx * 3 - cy * 2) < kStroke * 2;         // a diagonal
            if (black) clear(x + dx, top + dy);
          }
        }
      }
      x += 50;  // a word space
    }
  }
  return file;
}

// Waits until the X server has handled every request sent so far, the
// backing store's copy of the view among them. Offscreen there is no server.
inline void WaitForServer() {
#ifdef VISTREL_BENCH_XCB
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
#endif
}

inline std::string PlatformName() { return QGuiApplication::platformName().toStdString(); }

// The program on the page, for the benchmarks: running_viewer's driver on
// its private desktop, with the page written there and a full-HD window.
class PageViewer {
 public:
  PageViewer() = default;
  PageViewer(const PageViewer&) = delete;
  PageViewer& operator=(const PageViewer&) = delete;
  ~PageViewer() {
    running_viewer::StopApp();
    framework_testing::ResetSeams();
    if (m_qtStarted) ShutDownQtBackend();
  }

  // Writes the page, starts Qt and the program with the page open, and hands
  // the rest of the command line to the benchmark library. False, said on
  // standard error, when the program did not start.
  bool Start(int& argc, char** argv) {
    if (StartProgram(argc, argv)) return true;
    std::fprintf(stderr, "the viewer did not start\n");
    return false;
  }

  QWidget* View() const { return m_view; }
  QComboBox* Box() const { return m_box; }
  const std::string& Page() const { return m_page; }

 private:
  bool StartProgram(int& argc, char** argv) {
    if (!m_desktop.Ready()) return false;
    m_page = m_desktop.ConfigFolder() + "/page600.bmp";
    {
      const std::vector<unsigned char> bytes = TextPageFile();
      std::ofstream(m_page, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    benchmark::Initialize(&argc, argv);
    InstallQtBackend()->Initialize(argc, argv);
    m_qtStarted = true;
    running_viewer::AnswerMessageBoxes();
    if (!running_viewer::StartApp({m_page})) return false;
    m_view = running_viewer::ViewWidget();
    m_box = running_viewer::ZoomBoxWidget();
    QWidget* window = running_viewer::FrameWidget();
    if (!m_view || !m_box || !window) return false;
    // A full-HD window, so that each paint covers as much as on a desktop.
    window->resize(kWindowWidth, kWindowHeight);
    (void)QTest::qWaitForWindowActive(window, 2000);
    QCoreApplication::processEvents();
    return true;
  }

  running_viewer::PrivateDesktop m_desktop{"vistrel-bench"};
  bool m_qtStarted = false;
  std::string m_page;
  QWidget* m_view = nullptr;
  QComboBox* m_box = nullptr;
};

}  // namespace bench_viewer
