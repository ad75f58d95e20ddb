// The frame's menu bar and accelerators, built from the resource table's flat
// forms. Each menu asks the framework for its items' states as it opens and
// reports the item under the pointer, disabled items included, so that the
// status bar shows its prompt.
#pragma once

#include <vector>

#include <QObject>
#include <QPointer>

#include "framework/core/ResourceTypes.h"
#include "framework/qt/QtWindow.h"

class QAction;
class QMainWindow;
class QMenu;

class FrameMenus : public QObject {
  Q_OBJECT
 public:
  FrameMenus(OwnerLinkPtr link, QMainWindow* window);

  void SetMenu(const MenuItemResource* pItems, std::size_t nCount);
  void SetAccelerators(const AcceleratorResource* pEntries, std::size_t nCount);
  void SetRecentFiles(const std::vector<CString>& menuTexts);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* MakeCommand(const QString& text, UINT nID, QObject* parent);
  void WatchMenu(QMenu* menu);
  void UpdateStates(QMenu* menu);
  void Highlight(UINT nID);

  OwnerLinkPtr m_link;
  QMainWindow* m_window;
  std::vector<QPointer<QMenu>> m_menus;
  std::vector<QAction*> m_accelerators;
  // The resource's own recent-file item, shown while the list is empty, and
  // the entries shown in its place.
  QPointer<QAction> m_recentPlaceholder;
  std::vector<QAction*> m_recentEntries;
  UINT m_nHighlighted = UINT(-1);
};
