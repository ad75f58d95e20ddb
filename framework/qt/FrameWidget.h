// The frame: a QMainWindow with the menu bar, the accelerators, the icon, the
// bars docked at its sides and the view in the middle. It reports a close
// request and dropped files to its framework window and never closes itself.
#pragma once

#include <QMainWindow>

#include "framework/qt/QtWindow.h"

class FrameMenus;
class QStatusBar;
class QToolBar;

class FrameWidget : public QMainWindow {
  Q_OBJECT
 public:
  explicit FrameWidget(OwnerLinkPtr link);

  FrameMenus* Menus() const { return m_pMenus; }
  DWORD DockSides() const { return m_dwDockSides; }
  void SetDockSides(DWORD dwSides);
  // Puts a new child of the frame in its place: the view in the middle, a
  // toolbar at the top, the status bar at the bottom.
  void AdoptView(QWidget* view);
  void AdoptToolBar(QToolBar* bar);
  void AdoptStatusBar(QStatusBar* bar);

  // No menu of Qt's own for hiding bars: the View menu does that, through
  // the framework.
  QMenu* createPopupMenu() override { return nullptr; }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  OwnerLinkPtr m_link;
  FrameMenus* m_pMenus;
  DWORD m_dwDockSides = 0;
};

class QtFrame : public QtWindow<NativeFrame> {
 public:
  QtFrame(CFrameWnd* pOwner, const NativeCreateParams& params);

  void SetMenu(const MenuItemResource* pItems, std::size_t nCount) override;
  void SetAccelerators(const AcceleratorResource* pEntries, std::size_t nCount) override;
  void SetIcon(const BYTE* pIcon, std::size_t nSize) override;
  void SetRecentFiles(const std::vector<CString>& menuTexts) override;
  void EnableDocking(DWORD dwDockStyle) override;
  void DockControlBar(NativeToolBar* pBar, DWORD dwSide) override;
  void RecalcLayout() override;
  void DragAcceptFiles(bool bAccept) override;

 private:
  FrameWidget* Frame() const;
};
