// The windows the GUI tests of the Qt layer work on: the application object,
// the program's own main frame (its OnCreate makes the toolbar from resource
// 128 with the zoom box in the placeholder's slot and the status bar with the
// lock-key panes) with a few handlers that record what reached it, and a view
// that draws a checkerboard. Each test gets a fresh frame.
#pragma once

#include <ostream>
#include <vector>

#include <QString>
#include <gtest/gtest.h>

#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/View.h"
#include "shell/MainFrm.h"

class QComboBox;
class QMainWindow;
class QStatusBar;
class QToolBar;
class QWidget;

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// What the test windows saw, reset for each test.
struct Observed {
  int zoomBoxKillFocus = 0;
  int fileNew = 0;
  int draws = 0;
  std::vector<CString> dropped;
  bool copyAvailable = false;  // makes Copy enabled when set
};
Observed& Seen();

// Draws an 8 x 8 checkerboard of single pixels at the top left, black where
// x + y is even.
class CheckerView : public CView {
  DECLARE_DYNCREATE(CheckerView)
 public:
  void OnDraw(CDC* pDC) override;
};

// The main frame as the program builds it; the handlers below stand where the
// program's document and view would answer.
class TestFrame : public CMainFrame {
  DECLARE_DYNCREATE(TestFrame)
 public:
  using CMainFrame::m_wndStatusBar;
  using CMainFrame::m_wndToolBar;
  CComboBox& m_wndZoomBox = m_wndToolBar.m_wndZoomBox;

  void OnDropFiles(const std::vector<CString>& paths) override;

 protected:
  void OnZoomBoxKillFocus();
  void OnEditCopy();
  void OnUpdateEditCopy(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};

// Runs the event loop (waiting for events, so idle work runs) for ms.
void RunEventLoopFor(int ms);

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QMainWindow* FrameWidget() const;
  QToolBar* ToolBarWidget() const;
  QComboBox* ZoomBoxWidget() const;
  QStatusBar* StatusBarWidget() const;
  QWidget* ViewWidget() const;

  TestFrame* m_pFrame = nullptr;
};
