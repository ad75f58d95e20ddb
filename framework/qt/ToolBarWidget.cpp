/*
 * Turns button records into toolbar actions, and sends clicks and pointer movement back to the
 * owning window. QtToolBar is the side the framework calls: it cuts the bitmap into icons and
 * passes the work on to its ToolBarWidget, doing nothing once that widget is gone. The widget
 * keeps record and action together under one index, separators included, so an index means the
 * same in every call. The owner is reached through a shared link that is asked at each use, since
 * the owner can be gone before the bar.
 */
#include "framework/qt/ToolBarWidget.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QToolButton>

#include "framework/core/ControlBar.h"
#include "framework/qt/AccessibleWidgets.h"
#include "framework/qt/QtText.h"
#include "framework/qt/ToolBarImages.h"

namespace {

// Separators up to this width are drawn as Qt's own divider; a wider one holds
// a control and stays an empty slot of its width.
constexpr int kLineSeparatorWidth = 8;

bool IsSeparator(const NativeToolBarButton& button) { return (button.nStyle & TBBS_SEPARATOR) != 0; }

UINT CommandOf(const QAction* action) { return action ? action->data().toUInt() : 0; }

}  // namespace

Qt::ToolBarAreas ToolBarAreasFor(DWORD dwSides) {
  Qt::ToolBarAreas areas;
  if (dwSides & CBRS_ALIGN_TOP) areas |= Qt::TopToolBarArea;
  if (dwSides & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomToolBarArea;
  if (dwSides & CBRS_ALIGN_LEFT) areas |= Qt::LeftToolBarArea;
  if (dwSides & CBRS_ALIGN_RIGHT) areas |= Qt::RightToolBarArea;
  return areas;
}

ToolBarWidget::ToolBarWidget(OwnerLinkPtr link, QWidget* parent) : QToolBar(parent), m_link(std::move(link)) {
  InstallAccessibleWidgets();
  // The button that shows the buttons a short bar has no room for.
  if (auto* more = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly))
    more->setAccessibleName(QStringLiteral("More Buttons"));
  // Fixed where the frame puts it until docking is enabled.
  ApplyDocking();
}

// Measured once, at the first call, so the QApplication must exist by then; a later change of font
// or style does not alter the result.
int ToolBarWidget::SlotHeight() {
  static const int height = [] {
    QComboBox probe;
    probe.setEditable(true);
    return probe.sizeHint().height() + 2;
  }();
  return height;
}

QAction* ToolBarWidget::MakeAction(const NativeToolBarButton& button, QAction* before) {
  QAction* action = nullptr;
  if (IsSeparator(button)) {
    // For a separator iImage is a width, not an image number: 8 gives the divider, 9 an empty slot
    // 9 wide.
    if (button.iImage > kLineSeparatorWidth) {
      auto* slot = new QWidget(this);
      slot->setFixedSize(button.iImage, SlotHeight());
      // The control over it is what a screen reader is to find there.
      MarkCoveredSlot(slot);
      // The widget action owns the slot, so deleting the action later removes the slot too.
      action = insertWidget(before, slot);
    } else {
      action = insertSeparator(before);
    }
    action->setData(button.nID);
    return action;
  }

  action = new QAction(this);
  // An index outside the strip, or a strip that could not be read, leaves the action without an
  // icon.
  if (button.iImage >= 0 && std::size_t(button.iImage) < m_images.size()) action->setIcon(m_images[button.iImage]);
  const QString tip = ToQString(button.strTip);
  action->setText(tip);
  action->setToolTip(tip);
  action->setData(button.nID);
  const UINT nID = button.nID;
  // The handler holds its own copies of the link and the ID, so a click depends on neither m_items
  // nor the record passed in.
  OwnerLinkPtr link = m_link;
  connect(action, &QAction::triggered, this, [link, nID] {
    if (CWnd* pOwner = link->Get()) NativeEvents::CommandChosen(pOwner, nID);
  });
  // Inserting is what creates the tool button; widgetForAction finds nothing before it, so naming
  // and watching come after.
  insertAction(before, action);
  // Named even where it shows no tooltip (Print has none).
  if (QWidget* widget = widgetForAction(action)) widget->setAccessibleName(ToQString(button.strName));
  Watch(action);
  return action;
}

void ToolBarWidget::Watch(QAction* action) {
  if (QWidget* button = widgetForAction(action)) button->installEventFilter(this);
}

// Deleting an action also takes its button off the bar. The new images must be in place before the
// loop, because MakeAction reads them from m_images.
void ToolBarWidget::SetButtons(const std::vector<NativeToolBarButton>& buttons, std::vector<QIcon> images) {
  for (Item& item : m_items) delete item.action;
  m_items.clear();
  m_images = std::move(images);
  for (const NativeToolBarButton& button : buttons) {
    m_items.push_back(Item{button, nullptr});
    m_items.back().action = MakeAction(button, nullptr);
  }
}

// The images of the last SetButtons stay in use. The new action starts enabled and unchecked until
// UpdateCommandStates runs again.
void ToolBarWidget::SetButton(int nIndex, const NativeToolBarButton& button) {
  if (nIndex < 0 || std::size_t(nIndex) >= m_items.size()) return;
  Item& item = m_items[std::size_t(nIndex)];
  delete item.action;
  item.action = nullptr;
  item.button = button;
  // Before the item that follows, so the order stays.
  QAction* next = std::size_t(nIndex) + 1 < m_items.size() ? m_items[std::size_t(nIndex) + 1].action : nullptr;
  item.action = MakeAction(button, next);
}

bool ToolBarWidget::GetItemRect(int nIndex, RECT& rect) {
  if (nIndex < 0 || std::size_t(nIndex) >= m_items.size()) return false;
  QAction* action = m_items[std::size_t(nIndex)].action;
  if (!action) return false;
  // Item geometry is only right once the layouts have run; before the frame is
  // first shown they have not.
  if (QWidget* frame = window(); frame != this && frame->layout()) frame->layout()->activate();
  // The frame's layout goes first because it sizes the bar; the bar's own layout then places the
  // items within that size.
  if (layout()) layout()->activate();
  const QRect geometry = actionGeometry(action);
  if (geometry.isEmpty()) return false;
  // In device pixels, relative to the bar. On every false return rect is left untouched.
  rect = LogicalToDevice(geometry, devicePixelRatioF());
  return true;
}

void ToolBarWidget::SetBarStyle(DWORD dwBarStyle) {
  m_bToolTips = (dwBarStyle & CBRS_TOOLTIPS) != 0;
  m_bFlyBy = (dwBarStyle & CBRS_FLYBY) != 0;
}

void ToolBarWidget::EnableDocking(DWORD dwDockStyle) {
  m_dwDockSides = dwDockStyle & CBRS_ALIGN_ANY;
  ApplyDocking();
}

void ToolBarWidget::SetFrameDockSides(DWORD dwFrameSides) {
  m_dwFrameSides = dwFrameSides & CBRS_ALIGN_ANY;
  ApplyDocking();
}

// Both setters end here, so their order does not matter. A bar allowing top and bottom in a frame
// allowing top and left may dock only at the top; with no side in common it is fixed and its
// allowed areas stay as they were.
void ToolBarWidget::ApplyDocking() {
  const DWORD sides = m_dwDockSides & m_dwFrameSides;
  setMovable(sides != 0);
  setFloatable(sides != 0);
  if (sides != 0) setAllowedAreas(ToolBarAreasFor(sides));
}

void ToolBarWidget::UpdateCommandStates() {
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    CWnd* pOwner = m_link->Get();
    if (!pOwner) return;
    const Item& item = m_items[i];
    if (IsSeparator(item.button) || !item.action) continue;
    const NativeCommandState state = NativeEvents::QueryCommandState(pOwner, item.button.nID);
    if (i >= m_items.size() || m_items[i].action != item.action) return;  // the bar changed meanwhile
    item.action->setEnabled(state.bEnabled);
    // An action becomes checkable at its first nonzero nCheck and stays so: states 0, 1, 0 give a
    // plain, a checked, then an unchecked button. A plain command thus never toggles when clicked.
    // setChecked does not emit triggered, so no command is sent from here.
    if (state.nCheck != 0) item.action->setCheckable(true);
    if (item.action->isCheckable()) item.action->setChecked(state.nCheck != 0);
  }
}

void ToolBarWidget::showEvent(QShowEvent* event) {
  QToolBar::showEvent(event);
  UpdateCommandStates();
}

bool ToolBarWidget::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QToolButton*>(watched);
  if (button) {
    switch (event->type()) {
      case QEvent::ToolTip:
        // Returning true swallows the event; Enter and Leave are only observed and still reach the
        // button.
        if (!m_bToolTips) return true;  // the bar shows no tips
        break;
      case QEvent::Enter:
        // Disabled buttons get Enter and Leave too, so their prompts show.
        if (m_bFlyBy)
          if (CWnd* pOwner = m_link->Get()) NativeEvents::CommandHighlighted(pOwner, CommandOf(button->defaultAction()));
        break;
      case QEvent::Leave:
        // Command 0 means no button is under the pointer. Moving to a neighbour reports 0 first,
        // then the neighbour's ID.
        if (m_bFlyBy)
          if (CWnd* pOwner = m_link->Get()) NativeEvents::CommandHighlighted(pOwner, 0);
        break;
      default:
        break;
    }
  }
  return QToolBar::eventFilter(watched, event);
}

// ---- the native ------------------------------------------------------------------------

QtToolBar::QtToolBar(CToolBar* pOwner, QWidget* parent, const NativeCreateParams& params)
    : QtWindow(MakeOwnerLink(pOwner), nullptr) {
  // The widget needs m_link, which the base class sets up, so the base starts with no widget and
  // gets it below.
  auto* bar = new ToolBarWidget(m_link, parent);
  bar->setObjectName(QStringLiteral("toolbar-%1").arg(params.nID));
  bar->setWindowTitle(ToQString(params.strText));
  m_widget = bar;
}

ToolBarWidget* QtToolBar::Bar() const { return static_cast<ToolBarWidget*>(m_widget.data()); }

void QtToolBar::SetButtons(const std::vector<NativeToolBarButton>& buttons, const BYTE* pBitmap,
                           std::size_t nBitmapSize, SIZE imageSize) {
  if (ToolBarWidget* bar = Bar()) {
    bar->setIconSize(QSize(int(imageSize.cx), int(imageSize.cy)));
    // An unreadable bitmap gives an empty icon list; the buttons are still made.
    bar->SetButtons(buttons, CutButtonImages(LoadButtonStrip(pBitmap, nBitmapSize), imageSize));
  }
}

void QtToolBar::SetButton(int nIndex, const NativeToolBarButton& button) {
  if (ToolBarWidget* bar = Bar()) bar->SetButton(nIndex, button);
}

BOOL QtToolBar::GetItemRect(int nIndex, RECT& rect) const {
  ToolBarWidget* bar = Bar();
  return bar && bar->GetItemRect(nIndex, rect) ? TRUE : FALSE;
}

void QtToolBar::SetBarStyle(DWORD dwBarStyle) {
  if (ToolBarWidget* bar = Bar()) bar->SetBarStyle(dwBarStyle);
}

void QtToolBar::EnableDocking(DWORD dwDockStyle) {
  if (ToolBarWidget* bar = Bar()) bar->EnableDocking(dwDockStyle);
}
