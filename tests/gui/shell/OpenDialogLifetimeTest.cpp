// File > Open, cancelled again and again, leaves nothing of its own behind:
// every dialog and the widgets and models inside it go with it. (What Qt
// keeps in its own caches, the pixmaps of the dialog's icons, is measured by
// bench/gui_dialog_memory_bench, not here.)
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

#include "ShellTest.h"

using namespace shell_test;

namespace {

int LiveFileSystemModels() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) count += int(widget->findChildren<QFileSystemModel*>().size());
  return count;
}

}  // namespace

class OpenDialogLifetime : public ShellTest {};

TEST_F(OpenDialogLifetime, ACancelledDialogLeavesNoWidgetOrModelBehind) {
  ASSERT_TRUE(StartApp());
  QAction* open = MenuAction(ID_FILE_OPEN);
  ASSERT_NE(open, nullptr);
  Settle();
  const qsizetype widgetsBefore = QApplication::allWidgets().size();

  constexpr int kOpens = 5;
  int shown = 0;
  QTimer canceller;
  canceller.setInterval(5);
  QObject::connect(&canceller, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    canceller.stop();
    ++shown;
    dialog->reject();
  });
  for (int i = 0; i < kOpens; ++i) {
    canceller.start();
    open->trigger();  // returns once the dialog is closed
  }
  // What a dialog lets go of later goes once the loop runs again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settle();

  EXPECT_EQ(shown, kOpens);
  EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
  EXPECT_EQ(LiveFileSystemModels(), 0);
  EXPECT_TRUE(MessageBoxTexts().empty());
  StopApp();
}
