/*
 * Turns flat tables of menu items and accelerators into Qt actions, and sends a triggered action's
 * command ID to the owner. The ID travels as the action's data, with 0 meaning no command.
 * Accelerators have actions of their own, apart from the menu items, so refreshing a menu's states
 * does not touch them. SetRecentFiles puts its entries in front of a placeholder that SetMenu
 * found, so it shows nothing until a menu with that item is set.
 */
#include "framework/qt/FrameMenus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "framework/core/Diagnostics.h"
#include "framework/core/StandardIds.h"
#include "framework/qt/KeyMapping.h"
#include "framework/qt/QtText.h"

namespace {

UINT CommandOf(const QAction* action) { return action ? action->data().toUInt() : 0; }

}  // namespace

FrameMenus::FrameMenus(OwnerLinkPtr link, QMainWindow* window)
    : QObject(window), m_link(std::move(link)), m_window(window) {}

QAction* FrameMenus::MakeCommand(const QString& text, UINT nID, QObject* parent) {
  auto* action = new QAction(text, parent);
  action->setData(nID);
  OwnerLinkPtr link = m_link;
  connect(action, &QAction::triggered, this, [link, nID] {
    if (CWnd* pOwner = link->Get()) NativeEvents::CommandChosen(pOwner, nID);
  });
  // Only the frame's own prompts reach the status bar.
  action->setStatusTip(QString());
  return action;
}

void FrameMenus::SetMenu(const MenuItemResource* pItems, std::size_t nCount) {
  QMenuBar* bar = m_window->menuBar();
  bar->clear();
  // An outer menu owns its submenus and comes before them in the list. Deleting it empties their
  // QPointers, so the later deletes act on null and do nothing.
  for (const QPointer<QMenu>& menu : m_menus) delete menu.data();
  m_menus.clear();
  // These actions were children of the menus just deleted, so the pointers are only forgotten;
  // deleting them here would free them twice.
  m_recentEntries.clear();
  m_recentPlaceholder = nullptr;
  m_nHighlighted = UINT(-1);
  if (!pItems) return;

  // The menu under construction at each open level; empty: the bar itself.
  std::vector<QMenu*> open;
  // The open menus form a stack. For File, New, Recent, a file item and three end marks, its depth
  // goes 1, 1, 2, 2, 1, 0, and the third mark finds it empty and ends the bar.
  for (std::size_t i = 0; i < nCount; ++i) {
    const MenuItemResource& item = pItems[i];
    const QString text = QString::fromUtf8(item.text ? item.text : "");
    if (item.flags & MF_END) {
      if (open.empty()) break;  // the end of the bar
      open.pop_back();
      continue;
    }
    if (item.flags & MF_POPUP) {
      auto* menu = new QMenu(text, open.empty() ? static_cast<QWidget*>(bar) : open.back());
      if (open.empty())
        bar->addMenu(menu);
      else
        open.back()->addMenu(menu);
      menu->setEnabled(!(item.flags & MF_GRAYED));
      WatchMenu(menu);
      open.push_back(menu);
      continue;
    }
    if (open.empty()) {
      // A command straight on the bar.
      QAction* action = MakeCommand(text, item.nID, bar);
      // No menu opens for this command, so UpdateStates does not reach it and it keeps the state
      // given by the table.
      action->setEnabled(!(item.flags & MF_GRAYED));
      bar->addAction(action);
      continue;
    }
    QMenu* menu = open.back();
    if (item.flags & MF_SEPARATOR) {
      menu->addSeparator();
      continue;
    }
    QAction* action = MakeCommand(text, item.nID, menu);
    action->setEnabled(!(item.flags & MF_GRAYED));
    if (item.flags & MF_CHECKED) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    menu->addAction(action);
    // The first item with this ID wins; SetRecentFiles later uses its parent menu and its
    // position.
    if (item.nID == ID_FILE_MRU_FILE1 && !m_recentPlaceholder) m_recentPlaceholder = action;
  }
}

void FrameMenus::SetAccelerators(const AcceleratorResource* pEntries, std::size_t nCount) {
  for (QAction* action : m_accelerators) delete action;
  m_accelerators.clear();
  if (!pEntries) return;

  // One action per command with all its keys. The actions stay enabled: the
  // framework ignores a command that is not available, so the key does nothing
  // rather than reach another widget. The menu items only show the keys
  // (after "\t" of their text).
  for (std::size_t i = 0; i < nCount; ++i) {
    const AcceleratorResource& entry = pEntries[i];
    const QKeySequence keys = KeySequenceForAccelerator(entry);
    if (keys.isEmpty()) {
      TRACE("Accelerator for command %u has a key this desktop cannot take\n", unsigned(entry.cmd));
      continue;
    }
    // A further key for a known command joins the existing action: entries for Ctrl+Z and
    // Alt+Backspace with the same ID give one action with two shortcuts.
    QAction* action = nullptr;
    for (QAction* existing : m_accelerators)
      if (CommandOf(existing) == entry.cmd) action = existing;
    if (!action) {
      action = MakeCommand(QString(), entry.cmd, m_window);
      action->setShortcutContext(Qt::WindowShortcut);
      m_window->addAction(action);
      m_accelerators.push_back(action);
    }
    // setShortcuts replaces the whole list, so the new key is added to a copy of the old one.
    QList<QKeySequence> shortcuts = action->shortcuts();
    shortcuts.append(keys);
    action->setShortcuts(shortcuts);
  }
}

void FrameMenus::SetRecentFiles(const std::vector<CString>& menuTexts) {
  for (QAction* action : m_recentEntries) delete action;
  m_recentEntries.clear();
  QAction* placeholder = m_recentPlaceholder.data();
  if (!placeholder) return;
  QMenu* menu = qobject_cast<QMenu*>(placeholder->parent());
  if (!menu) return;

  // The placeholder is hidden rather than removed, because it marks where the entries go.
  placeholder->setVisible(menuTexts.empty());
  for (std::size_t i = 0; i < menuTexts.size(); ++i) {
    // IDs follow the list order, so the third text gets ID_FILE_MRU_FILE1 + 2. Inserting each
    // before the placeholder keeps that order on screen.
    QAction* action = MakeCommand(ToQString(menuTexts[i]), UINT(ID_FILE_MRU_FILE1 + i), menu);
    menu->insertAction(placeholder, action);
    m_recentEntries.push_back(action);
  }
}

void FrameMenus::WatchMenu(QMenu* menu) {
  m_menus.emplace_back(menu);
  // Qt sends no hover for a disabled item; the pointer's moves tell instead.
  menu->installEventFilter(this);
  menu->setMouseTracking(true);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateStates(menu); });
  connect(menu, &QMenu::hovered, this, [this](QAction* action) { Highlight(CommandOf(action)); });
  // Reporting 0 as the menu closes takes back the last item's prompt.
  connect(menu, &QMenu::aboutToHide, this, [this] { Highlight(0); });
}

void FrameMenus::UpdateStates(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    CWnd* pOwner = m_link->Get();
    if (!pOwner) return;
    const UINT nID = CommandOf(action);
    // Separators and submenus have no command to ask about and keep their state.
    if (nID == 0 || action->isSeparator() || action->menu()) continue;
    const NativeCommandState state = NativeEvents::QueryCommandState(pOwner, nID);
    action->setEnabled(state.bEnabled);
    // Checkable is switched on but not off again, so an item that loses its mark can still show it
    // later. Triggering a checkable action makes Qt flip the mark; the next opening sets it from
    // the owner's answer.
    if (state.nCheck != 0) action->setCheckable(true);
    if (action->isCheckable()) action->setChecked(state.nCheck != 0);
  }
}

void FrameMenus::Highlight(UINT nID) {
  // The hovered signal and the mouse moves can both report the same item, and a move arrives for
  // each small step; the owner hears only of changes.
  if (nID == m_nHighlighted) return;
  m_nHighlighted = nID;
  if (CWnd* pOwner = m_link->Get()) NativeEvents::CommandHighlighted(pOwner, nID);
}

bool FrameMenus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
      QAction* action = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      // Between items (a separator, the margin) the last prompt stays.
      if (action && !action->isSeparator()) Highlight(action->menu() ? 0 : CommandOf(action));
    }
  }
  // The base class returns false here, so the menu still handles the move itself.
  return QObject::eventFilter(watched, event);
}
