// The status bar: a message pane that takes the free width, then indicator
// panes of fixed width. The lock-key panes (CAP, NUM, SCRL) show their text
// while the key is on, read after key events and on a slow timer.
#pragma once

#include <vector>

#include <QObject>
#include <QTimer>

#include "framework/qt/QtWindow.h"

class QLabel;
class QStatusBar;

class LockKeyWatcher : public QObject {
  Q_OBJECT
 public:
  explicit LockKeyWatcher(QObject* parent);
  // Panes that follow a lock key: (label, which key: 0 caps, 1 num, 2 scroll).
  void Watch(QLabel* label, int nKey, const QString& text);
  // Shows the keys' state in the panes watched so far and, where the desktop
  // tells it, follows it from now on.
  void Start();
  void Clear();
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ShowState();  // false: the desktop cannot tell

  struct Pane {
    QLabel* label;
    int nKey;
    QString text;
  };
  std::vector<Pane> m_panes;
  QTimer m_timer;
  bool m_bRefreshPending = false;
};

class QtStatusBar : public QtWindow<NativeStatusBar> {
 public:
  QtStatusBar(CWnd* pOwner, QWidget* parent, const NativeCreateParams& params);

  void SetPanes(const std::vector<NativeStatusPane>& panes) override;
  void SetPaneText(int nIndex, const CString& text) override;

 private:
  QStatusBar* Bar() const;

  std::vector<QLabel*> m_panes;
  LockKeyWatcher* m_pLockKeys = nullptr;  // a child of the bar
};
