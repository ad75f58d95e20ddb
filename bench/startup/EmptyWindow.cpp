// The floor of start-up with Qt Widgets: an empty top-level window of the
// viewer's default size, built like the viewer (same compiler, flags and Qt
// libraries). It paints the window background and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(800, 600);
  window.show();
  return app.exec();
}
