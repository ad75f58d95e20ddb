// A modal dialog built from a dialog template: controls placed in dialog
// units scaled by the dialog's font, push buttons reported to the framework,
// Escape and the close box reported as IDCANCEL. The framework ends it.
#pragma once

#include <QDialog>

#include "framework/qt/QtWindow.h"

class DialogWidget : public QDialog {
  Q_OBJECT
 public:
  DialogWidget(OwnerLinkPtr link, QWidget* parent);

  // Escape and the close box: the framework's Cancel, which ends the dialog.
  void reject() override;

 private:
  OwnerLinkPtr m_link;
};

// Dialog units to pixels for a font: x_px = x_du * average width / 4,
// y_px = y_du * height / 8, rounded to the nearest pixel.
struct DialogUnits {
  int avgCharWidth = 0;
  int charHeight = 0;
  int X(int du) const;
  int Y(int du) const;
};
DialogUnits DialogUnitsFor(const QFont& font);
// The template's font on this desktop; the old Windows dialog faces become the
// desktop's own user-interface font.
QFont DialogFontFor(const DialogResource& dialogTemplate);

class QtDialog : public QtWindow<NativeDialog> {
 public:
  QtDialog(CDialog* pOwner, QWidget* parent, const DialogResource& dialogTemplate);

  int RunModal() override;
  void EndModal(int nResult) override;

 private:
  void AddControl(const DialogControlResource& control, const DialogUnits& units);
  DialogWidget* Dialog() const;

  int m_nResult = -1;
  bool m_bEnded = false;
};
