/*
 * Turns a dialog template into Qt widgets and runs the result modally. The constructor sets the
 * font first, since the pixel size of a dialog unit comes from it, then adds the controls one by
 * one. While there is an owner, button clicks, Escape and the close box close nothing themselves:
 * they send it a command ID through the shared link. EndModal stores the result and closes the
 * widget, which lets RunModal return that result.
 */
#include "framework/qt/DialogWidget.h"

#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "framework/core/Dialog.h"
#include "framework/core/StandardIds.h"
#include "framework/qt/IconLoader.h"
#include "framework/qt/QtText.h"

namespace {

// Style bits of the template's controls that change how they are built.
constexpr DWORD kStaticTypeMask = 0x1F;
// The values within kStaticTypeMask exclude one another and are compared whole after masking;
// SS_NOPREFIX is a separate bit. A style of 0x81 is therefore centred text that keeps its "&".
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD kSysMenu = 0x00080000;  // WS_SYSMENU: the close box

// The size of an icon control: the desktop's standard large icon.
constexpr int kIconSize = 32;

// "&" marks a mnemonic in a static text unless SS_NOPREFIX says otherwise; a
// label shows it as it stands, so the marks go ("&&" stays one "&").
QString WithoutMnemonics(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the mark and lets the append below take whatever follows it: "&File" gives "File" and
    // "A && B" gives "A & B". A mark at the very end has nothing to follow it and is dropped.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    else if (text[i] == u'&') continue;
    plain.append(text[i]);
  }
  return plain;
}

bool IsOldWindowsDialogFace(const char* face) {
  if (!face || !*face) return true;
  const QString name = QString::fromUtf8(face);
  return name.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0 ||
         name.compare(u"MS Shell Dlg", Qt::CaseInsensitive) == 0 ||
         name.compare(u"MS Shell Dlg 2", Qt::CaseInsensitive) == 0;
}

}  // namespace

// Halves round away from zero: 50 units at an average width of 7 are 87.5 pixels and become 88.
int DialogUnits::X(int du) const { return int(std::lround(double(du) * avgCharWidth / 4.0)); }
int DialogUnits::Y(int du) const { return int(std::lround(double(du) * charHeight / 8.0)); }

DialogUnits DialogUnitsFor(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width as the desktop's dialog manager measures it: the
  // letters of the alphabet in both cases, rounded.
  const int alphabet = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogUnits units;
  // The 52 letters divided by 26 give twice the average width, so adding 1 before halving rounds
  // it to the nearest pixel. An advance of 390 gives 15, then 16 / 2 = 8.
  units.avgCharWidth = (alphabet / 26 + 1) / 2;
  units.charHeight = metrics.height();
  return units;
}

QFont DialogFontFor(const DialogResource& dialogTemplate) {
  // A template without a face name also lands here, and its point size is then ignored along with
  // the face.
  if (IsOldWindowsDialogFace(dialogTemplate.faceName)) return QApplication::font();
  QFont font(QString::fromUtf8(dialogTemplate.faceName));
  if (dialogTemplate.pointSize > 0) font.setPointSize(dialogTemplate.pointSize);
  return font;
}

DialogWidget::DialogWidget(OwnerLinkPtr link, QWidget* parent) : QDialog(parent), m_link(std::move(link)) {}

void DialogWidget::reject() {
  // The dialog stays open until the owner answers the command by calling EndModal. That closes it
  // with done(), which does not come back through here. Without an owner nobody could end the
  // dialog, so Qt's own reject does.
  if (CWnd* pOwner = m_link->Get())
    NativeEvents::CommandChosen(pOwner, IDCANCEL);
  else
    QDialog::reject();
}

QtDialog::QtDialog(CDialog* pOwner, QWidget* parent, const DialogResource& dialogTemplate)
    : QtWindow(MakeOwnerLink(pOwner), nullptr) {
  auto* dialog = new DialogWidget(m_link, parent);
  m_widget = dialog;
  // Qt::CustomizeWindowHint switches off the default title bar buttons, so the close box appears
  // only when the template's style asks for it below.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint;
  if (dialogTemplate.style & kSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  dialog->setWindowFlags(flags);
  dialog->setWindowTitle(QString::fromUtf8(dialogTemplate.caption ? dialogTemplate.caption : ""));
  dialog->setFont(DialogFontFor(dialogTemplate));

  // Must follow setFont, or the dialog and its controls would be scaled by another font. With an
  // average width of 7 and a height of 16, a 200 x 100 template becomes 350 x 200 pixels.
  const DialogUnits units = DialogUnitsFor(dialog->font());
  dialog->setFixedSize(units.X(dialogTemplate.cx), units.Y(dialogTemplate.cy));
  if (dialogTemplate.controls)
    for (std::size_t i = 0; i < dialogTemplate.controlCount; ++i) AddControl(dialogTemplate.controls[i], units);
}

DialogWidget* QtDialog::Dialog() const { return static_cast<DialogWidget*>(m_widget.data()); }

void QtDialog::AddControl(const DialogControlResource& control, const DialogUnits& units) {
  DialogWidget* dialog = Dialog();
  const QString text = QString::fromUtf8(control.text ? control.text : "");
  const QRect rect(units.X(control.x), units.Y(control.y), units.X(control.cx), units.Y(control.cy));
  const bool tabStop = (control.style & WS_TABSTOP) != 0;
  QWidget* widget = nullptr;

  switch (control.kind) {
    case DialogControlKind::Static: {
      const DWORD type = control.style & kStaticTypeMask;
      auto* label = new QLabel(control.style & SS_NOPREFIX ? text : WithoutMnemonics(text), dialog);
      // Keeps Qt from reading a "<" in the text as markup.
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(type != SS_LEFTNOWORDWRAP);
      label->setAlignment(Qt::AlignTop | (type == SS_CENTER  ? Qt::AlignHCenter
                                          : type == SS_RIGHT ? Qt::AlignRight
                                                             : Qt::AlignLeft));
      label->setGeometry(rect);
      widget = label;
      break;
    }
    case DialogControlKind::Icon: {
      auto* label = new QLabel(dialog);
      const QIcon icon = IconFromResource(control.iconID);
      // The control takes the icon's own size, whatever the template says.
      // On a scaled desktop the 32 x 32 image is enlarged by repeating its
      // pixels: the icon's own scaling would smooth it into a blur.
      const qreal dpr = dialog->devicePixelRatioF();
      const int device = qRound(kIconSize * dpr);
      QPixmap pixmap = icon.pixmap(QSize(kIconSize, kIconSize), 1.0)
                           .scaled(device, device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      // Tells Qt that the enlarged pixels are device pixels. At a ratio of 1.5 the pixmap is 48
      // pixels wide and still fills just the 32 logical pixels of the label.
      pixmap.setDevicePixelRatio(dpr);
      label->setPixmap(pixmap);
      label->setGeometry(rect.x(), rect.y(), kIconSize, kIconSize);
      widget = label;
      break;
    }
    case DialogControlKind::PushButton:
    case DialogControlKind::DefPushButton: {
      auto* button = new QPushButton(text, dialog);
      button->setGeometry(rect);
      // Qt makes push buttons in a dialog auto-default, which would let whichever has the focus
      // take Enter. Turned off, Enter stays with the template's default button.
      button->setAutoDefault(false);
      button->setDefault(control.kind == DialogControlKind::DefPushButton);
      // Without WS_TABSTOP the Tab key skips the button, but a click still focuses it.
      button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
      // The handler holds its own copy of the link and looks up the owner at each click, so it
      // needs nothing from this QtDialog.
      OwnerLinkPtr link = m_link;
      const UINT nID = UINT(control.nID);
      QObject::connect(button, &QPushButton::clicked, dialog, [link, nID] {
        if (CWnd* pOwner = link->Get()) NativeEvents::CommandChosen(pOwner, nID);
      });
      widget = button;
      break;
    }
    case DialogControlKind::Edit: {
      auto* edit = new QLineEdit(text, dialog);
      edit->setGeometry(rect);
      edit->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
      widget = edit;
      break;
    }
  }
  if (!widget) return;
  widget->setObjectName(QStringLiteral("control-%1").arg(control.nID));
  widget->setEnabled(!(control.style & WS_DISABLED));
  // Set explicitly in both cases: a child hidden this way stays hidden when the dialog is shown,
  // and the others appear together with it.
  widget->setVisible((control.style & WS_VISIBLE) != 0);
}

int QtDialog::RunModal() {
  DialogWidget* dialog = Dialog();
  // Ended before it ran (from its initialisation): not shown at all.
  if (m_bEnded || !dialog) return m_nResult;
  dialog->exec();
  // The loop can also end without EndModal, as when reject finds no owner; Qt's own result is
  // returned then.
  return m_bEnded ? m_nResult : dialog->result();
}

void QtDialog::EndModal(int nResult) {
  // Both fields are set before done(), because RunModal reads them once the loop ends. Before the
  // dialog is visible they are all that is recorded, and RunModal then skips exec.
  m_nResult = nResult;
  m_bEnded = true;
  if (DialogWidget* dialog = Dialog(); dialog && dialog->isVisible()) dialog->done(nResult);
}
