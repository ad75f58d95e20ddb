// The floor of start-up for the viewer's own window: the same main window
// written in plain Qt Widgets, with none of the viewer's layers in between and
// no picture. Menu bar with the viewer's four menus and their items, a toolbar
// of twelve items (sixteen-by-fifteen buttons, three separators and an 80-pixel
// slot that an editable combo box covers), a status bar with the message pane
// and the three lock-key panes, and an empty central widget. Built like the
// viewer (same compiler, flags and Qt libraries). The centre of the window
// shows the window background.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>

namespace {

QIcon ButtonPicture(int n) {
  QImage image(16, 15, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 2; y < 13; ++y)
    for (int x = 2 + n % 3; x < 14; x += 2) image.setPixel(x, y, 0xFF000000);
  return QIcon(QPixmap::fromImage(image));
}

void AddMenu(QMenuBar* bar, const char* title, std::initializer_list<const char*> items) {
  QMenu* menu = bar->addMenu(QString::fromUtf8(title));
  for (const char* item : items) {
    if (!*item) {
      menu->addSeparator();
      continue;
    }
    const QString text = QString::fromUtf8(item);
    QAction* action = menu->addAction(text.section(QLatin1Char('\t'), 0, 0));
    if (text.contains(QLatin1Char('\t'))) action->setShortcut(QKeySequence(text.section(QLatin1Char('\t'), 1)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Untitled - Vistrel"));

  QMenuBar* menus = window.menuBar();
  AddMenu(menus, "&File", {"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...", "", "Recent File", "",
                           "E&xit"});
  AddMenu(menus, "&Edit", {"&Undo\tCtrl+Z", "", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"});
  AddMenu(menus, "&View", {"&Toolbar", "&Status Bar"});
  AddMenu(menus, "&Help", {"&About Vistrel..."});

  auto* tools = new QToolBar(QStringLiteral("Standard"), &window);
  tools->setIconSize(QSize(16, 15));
  int picture = 0;
  auto button = [&] { tools->addAction(ButtonPicture(picture++), QString()); };
  button();
  button();
  button();
  tools->addSeparator();
  auto* slot = new QWidget(tools);
  auto* zoom = new QComboBox(tools);
  zoom->setEditable(true);
  zoom->setInsertPolicy(QComboBox::NoInsert);
  zoom->addItems({"100%", "90%", "85%", "75%", "65%", "50%", "35%", "25%"});
  slot->setFixedSize(80, zoom->sizeHint().height() + 2);
  tools->addWidget(slot);
  tools->addSeparator();
  button();
  button();
  button();
  tools->addSeparator();
  button();
  button();
  window.addToolBar(Qt::TopToolBarArea, tools);

  QStatusBar* status = window.statusBar();
  status->addWidget(new QLabel(QStringLiteral("Ready")), 1);
  for (const char* text : {"CAP", "NUM", "SCRL"}) {
    auto* pane = new QLabel;
    pane->setAlignment(Qt::AlignCenter);
    pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(QString::fromUtf8(text)) + 12);
    status->addPermanentWidget(pane);
  }

  window.setCentralWidget(new QWidget);
  window.resize(800, 600);
  window.show();
  // The box sits over its slot once the toolbar's layout has run.
  tools->layout()->activate();
  zoom->setGeometry(slot->geometry().adjusted(0, 2, 0, 0));
  zoom->show();
  return app.exec();
}
