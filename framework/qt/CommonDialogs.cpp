#include "framework/qt/CommonDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "framework/core/App.h"
#include "framework/qt/QtTesting.h"
#include "framework/qt/QtText.h"

namespace {

// The parts of a message box type.
constexpr UINT kButtonMask = 0x0F;
constexpr UINT kIconMask = 0xF0;
constexpr UINT kDefaultButtonMask = 0xF00;
constexpr UINT MB_ABORTRETRYIGNORE = 0x02;
constexpr UINT MB_RETRYCANCEL = 0x05;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;

struct ButtonAnswer {
  QMessageBox::StandardButton button;
  int nAnswer;
};

std::vector<ButtonAnswer> ButtonsFor(UINT nType) {
  switch (nType & kButtonMask) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
  }
}

QMessageBox::Icon IconFor(UINT nType) {
  switch (nType & kIconMask) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

qt_testing::FileDialogResponder& Responder() {
  static qt_testing::FileDialogResponder responder;
  return responder;
}

}  // namespace

int RunMessageBox(QWidget* parent, const CString& text, const CString& caption, UINT nType) {
  QMessageBox box(parent);
  box.setIcon(IconFor(nType));
  box.setWindowTitle(ToQString(caption));
  // As given: a file name with "<" in it is no markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(text));

  const std::vector<ButtonAnswer> answers = ButtonsFor(nType);
  QMessageBox::StandardButtons buttons;
  for (const ButtonAnswer& answer : answers) buttons |= answer.button;
  box.setStandardButtons(buttons);
  const std::size_t nDefault = (nType & kDefaultButtonMask) >> 8;
  box.setDefaultButton(answers[nDefault < answers.size() ? nDefault : 0].button);

  box.exec();
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (const ButtonAnswer& answer : answers)
    if (answer.button == pressed) return answer.nAnswer;
  // Closed without a button (Escape, the close box): the cancelling answer,
  // or the only one there is.
  for (const ButtonAnswer& answer : answers)
    if (answer.nAnswer == IDCANCEL) return IDCANCEL;
  return answers.size() == 1 ? answers.front().nAnswer : IDCANCEL;
}

QString NameFilterFor(const NativeFileFilter& filter) {
  QString patterns = ToQString(filter.strPattern);
  patterns.replace(u';', u' ');
  // "*.*" means every file; here a name need not have a dot.
  patterns.replace(QRegularExpression(QStringLiteral("(^|\\s)\\*\\.\\*(?=\\s|$)")), QStringLiteral("\\1*"));
  patterns = patterns.simplified();
  // Qt filters by the patterns in the name's parentheses, so those are the
  // filter's own: "Bitmap Files (*.bmp)" stays, "All Files (*.*)" shows "(*)".
  QString name = ToQString(filter.strName).trimmed();
  static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)$"));
  name.remove(shownPatterns);
  if (patterns.isEmpty()) patterns = QStringLiteral("*");
  return name + QStringLiteral(" (") + patterns + u')';
}

BOOL RunFileDialog(QWidget* parent, const NativeFileDialogRequest& request, CString& path) {
  QFileDialog dialog(parent, ToQString(request.strTitle));
  // Qt's own dialog: its filters match ".BMP" as well as ".bmp" on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(request.bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  QStringList filters;
  for (const NativeFileFilter& filter : request.filters) filters.append(NameFilterFor(filter));
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
  }
  QString suffix = ToQString(request.strDefaultExt);
  if (suffix.startsWith(u'.')) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  if (!request.strFileName.IsEmpty()) dialog.selectFile(PathToQString(request.strFileName));

  QString chosen;
  bool accepted = false;
  if (Responder()) {
    accepted = Responder()(dialog, chosen);
  } else if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    chosen = dialog.selectedFiles().front();
    accepted = true;
  }
  if (!accepted || chosen.isEmpty()) return FALSE;
  path = PathToCString(chosen);
  return TRUE;
}

namespace qt_testing {

void SetFileDialogResponder(FileDialogResponder responder) { Responder() = std::move(responder); }

}  // namespace qt_testing
