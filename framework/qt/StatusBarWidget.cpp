#include "framework/qt/StatusBarWidget.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStatusBar>

#include "framework/core/StandardIds.h"
#include "framework/qt/LockKeys.h"
#include "framework/qt/QtText.h"

namespace {

// The desktop does not tell when a lock key changes without a key event in
// this program (a key pressed in another window): look again this often.
constexpr int kLockKeyPollMs = 500;
// Room around an indicator's text.
constexpr int kPanePadding = 12;

int LockKeyOf(UINT nID) {
  switch (nID) {
    case ID_INDICATOR_CAPS: return 0;
    case ID_INDICATOR_NUM: return 1;
    case ID_INDICATOR_SCRL: return 2;
    default: return -1;
  }
}

}  // namespace

LockKeyWatcher::LockKeyWatcher(QObject* parent) : QObject(parent) {
  m_timer.setInterval(kLockKeyPollMs);
  connect(&m_timer, &QTimer::timeout, this, &LockKeyWatcher::Refresh);
}

void LockKeyWatcher::Watch(QLabel* label, int nKey, const QString& text) {
  m_panes.push_back(Pane{label, nKey, text});
}

void LockKeyWatcher::Start() {
  // One reading for all panes: each is a round trip to the display.
  const bool known = ShowState();
  // Without a desktop that tells (offscreen) the panes stay blank and nothing
  // is watched.
  if (!m_timer.isActive() && known) {
    qApp->installEventFilter(this);
    m_timer.start();
  }
}

void LockKeyWatcher::Clear() {
  m_panes.clear();
  m_timer.stop();
  qApp->removeEventFilter(this);
}

void LockKeyWatcher::Refresh() { ShowState(); }

bool LockKeyWatcher::ShowState() {
  m_bRefreshPending = false;
  LockKeyState state;
  const bool known = ReadLockKeys(state);
  for (const Pane& pane : m_panes) {
    const bool on = known && (pane.nKey == 0   ? state.bCapsLock
                              : pane.nKey == 1 ? state.bNumLock
                                               : state.bScrollLock);
    const QString text = on ? pane.text : QString();
    if (pane.label->text() != text) pane.label->setText(text);
  }
  return known;
}

bool LockKeyWatcher::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ApplicationActivate) &&
      !m_bRefreshPending) {
    // After the event has been handled, once for a burst of events.
    m_bRefreshPending = true;
    QMetaObject::invokeMethod(this, &LockKeyWatcher::Refresh, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

QtStatusBar::QtStatusBar(CWnd* pOwner, QWidget* parent, const NativeCreateParams& params)
    : QtWindow(MakeOwnerLink(pOwner), nullptr) {
  auto* bar = new QStatusBar(parent);
  bar->setObjectName(QStringLiteral("statusbar-%1").arg(params.nID));
  m_pLockKeys = new LockKeyWatcher(bar);
  m_widget = bar;
}

QStatusBar* QtStatusBar::Bar() const { return static_cast<QStatusBar*>(m_widget.data()); }

void QtStatusBar::SetPanes(const std::vector<NativeStatusPane>& panes) {
  QStatusBar* bar = Bar();
  if (!bar) return;
  m_pLockKeys->Clear();
  for (QLabel* label : m_panes) {
    bar->removeWidget(label);
    delete label;
  }
  m_panes.clear();

  for (const NativeStatusPane& pane : panes) {
    auto* label = new QLabel(bar);
    label->setObjectName(QStringLiteral("pane-%1").arg(m_panes.size()));
    const QString text = ToQString(pane.strText);
    if (pane.nID == ID_SEPARATOR) {
      // Qt hides this label while a status tip shows and brings it back after.
      bar->addWidget(label, 1);
    } else {
      label->setAlignment(Qt::AlignCenter);
      label->setFixedWidth(label->fontMetrics().horizontalAdvance(text) + kPanePadding);
      label->setAccessibleName(text);
      bar->addPermanentWidget(label);
      const int nKey = LockKeyOf(pane.nID);
      if (nKey >= 0)
        m_pLockKeys->Watch(label, nKey, text);
      else
        label->setText(text);
    }
    m_panes.push_back(label);
  }
  m_pLockKeys->Start();
}

void QtStatusBar::SetPaneText(int nIndex, const CString& text) {
  if (!Bar() || nIndex < 0 || std::size_t(nIndex) >= m_panes.size()) return;
  m_panes[std::size_t(nIndex)]->setText(ToQString(text));
}
