// The main frame: the program's one top-level window, with a dockable flat
// toolbar carrying the zoom box and a status bar.
#pragma once

#include "framework/core/ControlBar.h"
#include "framework/core/FrameWnd.h"
#include "shell/MainToolBar.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 protected:
  // Made by the document template from the runtime class.
  CMainFrame();

 public:
  ~CMainFrame() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

#ifdef _DEBUG
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;
#endif

 protected:
  // Declared in this order: the toolbar (and its zoom box) is destroyed first.
  CStatusBar m_wndStatusBar;
  CMainToolBar m_wndToolBar;

  int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
  DECLARE_MESSAGE_MAP()
};
