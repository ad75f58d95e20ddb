// An application, document, frame and view made for the framework's tests,
// run without a desktop: message boxes, file dialogs and the settings store go
// to the test seams. Every handler appends its tag to a log, so a test can
// tell who took a command.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/CmdTarget.h"
#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"
#include "framework/core/DC.h"
#include "framework/core/Dialog.h"
#include "framework/core/Diagnostics.h"
#include "framework/core/Document.h"
#include "framework/core/File.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Object.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"
#include "framework/core/Testing.h"
#include "framework/core/View.h"
#include "framework/core/Window.h"
#include "resources/resource.h"

namespace framework_test {

// Commands of the routing table: which classes map each one.
enum : UINT {
  kAllMap = 0x7000,    // view, document, frame and application
  kDocFrameAppMap,     // document, frame, application
  kFrameAppMap,        // frame, application
  kAppMap,             // application only
  kNobodyMaps,         // nobody
  kTwiceInView,        // two entries in the view's map
  kDisabledByDoc,      // the document maps it and disables it
  kCheckedByFrame,     // the frame maps it and checks it
};

// Who handled what, in order.
std::string& Log();

class TestDoc : public CDocument {
  DECLARE_DYNCREATE(TestDoc)
 public:
  // What OnOpenDocument does with a path.
  enum class OpenMode { Accept, Refuse, ReadFile };
  static OpenMode s_openMode;
  static int s_deleteContentsCalls;

  BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
  void DeleteContents() override;

  void OnAll() { Log() += "doc "; }
  void OnDocFrameApp() { Log() += "doc "; }
  void OnDisabled() { Log() += "doc-disabled "; }
  void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
  // The zoom box's notification: reads the box through the main window.
  void OnZoomBoxKillFocus();
  CString m_strZoomText;
  int m_nZoomNotifications = 0;

  DECLARE_MESSAGE_MAP()
};

// A zoom box that, when told to, loses the focus while it is destroyed, as a
// desktop's box may do while its window goes.
class TestZoomBox : public CComboBox {
 public:
  static bool s_notifyWhenDestroyed;
  static int s_notificationsSent;

 protected:
  void OnDestroy() override;
};

class TestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(TestFrame)
 public:
  CToolBar m_wndToolBar;
  TestZoomBox m_wndZoomBox;
  CStatusBar m_wndStatusBar;

 protected:
  int OnCreate(LPCREATESTRUCT lpcs) override;
  void OnAll() { Log() += "frame "; }
  void OnDocFrameApp() { Log() += "frame "; }
  void OnFrameApp() { Log() += "frame "; }
  void OnChecked() { Log() += "frame-checked "; }
  void OnUpdateChecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }

  DECLARE_MESSAGE_MAP()
};

class TestView : public CView {
  DECLARE_DYNCREATE(TestView)
 public:
  void OnDraw(CDC* pDC) override;
  int m_nDraws = 0;
  HDC m_hdcLastDrawn = nullptr;

 protected:
  void OnAll() { Log() += "view "; }
  void OnFirst() { Log() += "view-first "; }
  void OnSecond() { Log() += "view-second "; }

  DECLARE_MESSAGE_MAP()
};

class TestApp : public CWinApp {
 public:
  void OnAll() { Log() += "app "; }
  void OnDocFrameApp() { Log() += "app "; }
  void OnFrameApp() { Log() += "app "; }
  void OnApp() { Log() += "app "; }

  DECLARE_MESSAGE_MAP()
};

// A message box as the test saw it.
struct ShownMessage {
  CString text;
  UINT type;
};

// A fresh application with the test template registered and the seams set;
// the settings live in `store` and outlast the application.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the application with a new one over the same store (a restart).
  void Restart();
  CFrameWnd* MainFrame() const;
  TestDoc* Doc() const;
  TestView* View() const;
  // Sends a command as a menu item would.
  void Choose(UINT nID);

  std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
  std::unique_ptr<TestApp> app;
  std::vector<ShownMessage> messages;
  // What the file dialog answers; empty: the user cancels.
  CString dialogAnswer;
  std::vector<NativeFileDialogRequest> dialogRequests;
};

}  // namespace framework_test
