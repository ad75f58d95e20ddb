#include "framework/qt/CommonDialogs.h"

#include <string>
#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeView>

#include "framework/core/App.h"
#include "framework/core/MessageBoxTypes.h"
#include "framework/qt/ChosenPathBytes.h"
#include "framework/qt/QtTesting.h"
#include "framework/qt/QtText.h"

namespace {

struct ButtonAnswer {
  QMessageBox::StandardButton button;
  int nAnswer;
};

std::vector<ButtonAnswer> ButtonsFor(UINT nType) {
  switch (nType & MB_TYPEMASK) {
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
  switch (nType & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// A dialog that made no widgets of its own is shown by the desktop (Qt asks
// the platform theme for one first, and builds its widgets only without one).
bool IsDesktopDialog(const QFileDialog& dialog) {
  return dialog.findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) == nullptr;
}

// Qt's own dialog, where the desktop offers none: wide enough for the name,
// size, type and date columns, which are sized to what they show once the
// folder is read (Qt sizes them before, and cuts the type and the date short).
constexpr int kWidgetDialogMinWidth = 760;
constexpr int kWidgetDialogMinHeight = 460;

void FitWidgetDialog(QFileDialog& dialog) {
  dialog.resize(dialog.sizeHint().expandedTo(QSize(kWidgetDialogMinWidth, kWidgetDialogMinHeight)));
  auto* details = dialog.findChild<QTreeView*>();
  auto* model = details ? qobject_cast<QFileSystemModel*>(details->model()) : nullptr;
  if (model == nullptr) return;
  QObject::connect(model, &QFileSystemModel::directoryLoaded, details, [details] {
    for (int column = 1; column < details->header()->count(); ++column) details->resizeColumnToContents(column);
  });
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
  const std::size_t nDefault = (nType & MB_DEFMASK) >> 8;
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

QString NameFilterFor(const NativeFileFilter& filter, bool bDesktopDialog) {
  QString patterns = ToQString(filter.strPattern);
  patterns.replace(u';', u' ');
  // "*.*" means every file; here a name need not have a dot.
  patterns.replace(QRegularExpression(QStringLiteral("(^|\\s)\\*\\.\\*(?=\\s|$)")), QStringLiteral("\\1*"));
  patterns = patterns.simplified();
  if (bDesktopDialog && !patterns.isEmpty()) {
    // "PAGE.BMP" from a scanner is a bitmap file too.
    QStringList both = patterns.split(u' ');
    for (const QString& pattern : patterns.split(u' '))
      if (pattern.toUpper() != pattern && !both.contains(pattern.toUpper())) both.append(pattern.toUpper());
    patterns = both.join(u' ');
  }
  // Qt filters by the patterns in the name's parentheses, so those are the
  // filter's own: "Bitmap Files (*.bmp)" stays, "All Files (*.*)" shows "(*)".
  QString name = ToQString(filter.strName).trimmed();
  static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)$"));
  name.remove(shownPatterns);
  if (patterns.isEmpty()) patterns = QStringLiteral("*");
  return name + QStringLiteral(" (") + patterns + u')';
}

QString StartFolderFor(const std::vector<CString>& preferred) {
  for (const CString& folder : preferred) {
    if (folder.IsEmpty()) continue;
    const QString candidate = PathToQString(folder);
    // A name that is not text in the file-name encoding has no QString that
    // names it; its look-alike would be another folder.
    if (PathToCString(candidate) != folder) continue;
    if (QFileInfo(candidate).isDir()) return candidate;
  }
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  return QDir::homePath();
}

namespace {

// What the user is told where a chosen name cannot be taken back to one file:
// nothing is opened or written.
CString DoubtMessage(const QString& shown, bool bOpen, ChosenPath::Doubt doubt) {
  const char* reason = doubt == ChosenPath::Doubt::LookAlikes
                           ? "more than one file in its folder shows under this name"
                           : "this is not a name a file can have";
  CString text;
  text.Format("Cannot %s \"%s\": %s. %s", bOpen ? "open" : "save to", ToCString(shown).GetString(), reason,
              bOpen ? "Rename the file, then try again." : "Choose another name.");
  return text;
}

}  // namespace

BOOL RunFileDialog(QWidget* parent, const NativeFileDialogRequest& request, CString& path) {
  // The desktop's own dialog where it offers one (on GNOME through Qt's GTK
  // platform theme), else Qt's.
  QFileDialog dialog(parent, ToQString(request.strTitle));
  const bool bDesktopDialog = IsDesktopDialog(dialog);
  if (!bDesktopDialog) FitWidgetDialog(dialog);
  dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(request.bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setDirectory(StartFolderFor(request.preferredFolders));
  QStringList filters;
  for (const NativeFileFilter& filter : request.filters) filters.append(NameFilterFor(filter, bDesktopDialog));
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
  const ChosenPath bytes = ChosenPathBytes(chosen, request.bOpen, request.bOpen ? CString() : request.strFileName);
  if (bytes.doubt != ChosenPath::Doubt::None) {
    AfxMessageBox(DoubtMessage(chosen, request.bOpen, bytes.doubt), MB_OK | MB_ICONWARNING);
    return FALSE;
  }
  if (bytes.bUnaskedReplace) {
    // The dialog asked about the file its text names, not about this one.
    CString question;
    question.Format("A file named \"%s\" is already there. Replace it?", ToCString(chosen).GetString());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES) return FALSE;
  }
  path = bytes.path;
  return TRUE;
}

namespace qt_testing {

void SetFileDialogResponder(FileDialogResponder responder) { Responder() = std::move(responder); }

}  // namespace qt_testing
