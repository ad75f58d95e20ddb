// The toolbar: a QToolBar with one action per button, a plain separator per
// separator, and an empty slot of its width where a separator is wider than a
// line (the place of a control such as the zoom box, which lies on the bar
// outside its layout at a fixed rectangle).
#pragma once

#include <vector>

#include <QIcon>
#include <QToolBar>

#include "framework/qt/QtWindow.h"

class QAction;

class ToolBarWidget : public QToolBar {
  Q_OBJECT
 public:
  ToolBarWidget(OwnerLinkPtr link, QWidget* parent);

  void SetButtons(const std::vector<NativeToolBarButton>& buttons, std::vector<QIcon> images);
  void SetButton(int nIndex, const NativeToolBarButton& button);
  bool GetItemRect(int nIndex, RECT& rect);
  void SetBarStyle(DWORD dwBarStyle);
  // The sides the bar may dock at; it docks where both it and its frame allow.
  void EnableDocking(DWORD dwDockStyle);
  void SetFrameDockSides(DWORD dwFrameSides);
  // Asks the framework whether each button's command is available.
  void UpdateCommandStates();

  // The height of a slot: a control of the bar's kind (an editable combo box)
  // fits it with the 2 pixels the frame leaves above it.
  static int SlotHeight();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Item {
    NativeToolBarButton button;
    QAction* action = nullptr;  // the button, the separator or the slot's widget action
  };
  // The item's action, inserted before `before` (NULL: at the end).
  QAction* MakeAction(const NativeToolBarButton& button, QAction* before);
  void Watch(QAction* action);
  void ApplyDocking();

  OwnerLinkPtr m_link;
  std::vector<Item> m_items;
  std::vector<QIcon> m_images;
  bool m_bToolTips = false;
  bool m_bFlyBy = false;
  DWORD m_dwDockSides = 0;
  DWORD m_dwFrameSides = 0xF000;  // CBRS_ALIGN_ANY until the frame says otherwise
};

class QtToolBar : public QtWindow<NativeToolBar> {
 public:
  QtToolBar(CToolBar* pOwner, QWidget* parent, const NativeCreateParams& params);

  void SetButtons(const std::vector<NativeToolBarButton>& buttons, const BYTE* pBitmap, std::size_t nBitmapSize,
                  SIZE imageSize) override;
  void SetButton(int nIndex, const NativeToolBarButton& button) override;
  BOOL GetItemRect(int nIndex, RECT& rect) const override;
  void SetBarStyle(DWORD dwBarStyle) override;
  void EnableDocking(DWORD dwDockStyle) override;

  ToolBarWidget* Bar() const;
};

// Qt's dock areas for CBRS_ALIGN_* sides.
Qt::ToolBarAreas ToolBarAreasFor(DWORD dwSides);
