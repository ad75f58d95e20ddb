// The floor of start-up for the viewer's own window: the same main window
// written in plain Qt Widgets, with none of the viewer's layers in between and
// no picture. Menu bar with the viewer's four menus and their items, a toolbar
// of twelve items (sixteen-by-fifteen buttons, three separators and an 80-pixel
// slot that an editable combo box covers), a status bar with the message pane
// and the three lock-key panes, and an empty central widget. Built like the
// viewer (same compiler, flags and Qt libraries). The centre of the window
// shows the window background.
//
//   startup_plain_main_window [PARTS]
//
// PARTS picks what the window gets, for finding what each part costs with
// `startup_bench --once EFEFEF -- startup_plain_main_window PARTS`: any of m
// (the menu bar), t (the toolbar), s (the status bar) and l (one label with
// one word, "Ready", as the central widget: the cost of the first text alone);
// "-" for the bare main window. Without it: mts, the viewer's window.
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

#include <cstring>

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

void AddMenuBar(QMainWindow& window) {
  QMenuBar* menus = window.menuBar();
  AddMenu(menus, "&File", {"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...", "", "Recent File", "",
                           "E&xit"});
  AddMenu(menus, "&Edit", {"&Undo\tCtrl+Z", "", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"});
  AddMenu(menus, "&View", {"&Toolbar", "&Status Bar"});
  AddMenu(menus, "&Help", {"&About Vistrel..."});
}

// The toolbar, and the combo box that covers its slot once it is laid out.
struct ToolBarParts {
  QToolBar* tools;
  QWidget* slot;
  QComboBox* zoom;
};

ToolBarParts AddToolBar(QMainWindow& window) {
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
  return {tools, slot, zoom};
}

void AddStatusBar(QMainWindow& window) {
  QStatusBar* status = window.statusBar();
  status->addWidget(new QLabel(QStringLiteral("Ready")), 1);
  for (const char* text : {"CAP", "NUM", "SCRL"}) {
    auto* pane = new QLabel;
    pane->setAlignment(Qt::AlignCenter);
    pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(QString::fromUtf8(text)) + 12);
    status->addPermanentWidget(pane);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* parts = argc > 1 ? argv[1] : "mts";
  auto has = [parts](char part) { return std::strchr(parts, part) != nullptr; };
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Untitled - Vistrel"));
  if (has('m')) AddMenuBar(window);
  ToolBarParts bar{};
  if (has('t')) bar = AddToolBar(window);
  if (has('s')) AddStatusBar(window);
  if (has('l')) {
    window.setCentralWidget(new QLabel(QStringLiteral("Ready")));
  } else {
    window.setCentralWidget(new QWidget);
  }
  window.resize(800, 600);
  window.show();
  if (bar.tools) {
    // The box sits over its slot once the toolbar's layout has run.
    bar.tools->layout()->activate();
    bar.zoom->setGeometry(bar.slot->geometry().adjusted(0, 2, 0, 0));
    bar.zoom->show();
  }
  return app.exec();
}
