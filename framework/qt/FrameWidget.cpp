#include "framework/qt/FrameWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "framework/core/ControlBar.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Window.h"
#include "framework/qt/FrameMenus.h"
#include "framework/qt/IconLoader.h"
#include "framework/qt/QtText.h"
#include "framework/qt/ToolBarWidget.h"

namespace {

// A new main window without a size of its own gets this much, at most.
constexpr QSize kDefaultSize(800, 600);

std::vector<CString> LocalFiles(const QMimeData* mime) {
  std::vector<CString> files;
  if (!mime || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) files.push_back(LocalFileOfUrl(url));
  return files;
}

Qt::ToolBarArea AreaForSide(DWORD dwSide) {
  if (dwSide & CBRS_ALIGN_TOP) return Qt::TopToolBarArea;
  if (dwSide & CBRS_ALIGN_BOTTOM) return Qt::BottomToolBarArea;
  if (dwSide & CBRS_ALIGN_LEFT) return Qt::LeftToolBarArea;
  if (dwSide & CBRS_ALIGN_RIGHT) return Qt::RightToolBarArea;
  return Qt::TopToolBarArea;
}

}  // namespace

FrameWidget::FrameWidget(OwnerLinkPtr link) : m_link(std::move(link)), m_pMenus(new FrameMenus(m_link, this)) {
  setAcceptDrops(false);
}

void FrameWidget::SetDockSides(DWORD dwSides) {
  m_dwDockSides = dwSides & CBRS_ALIGN_ANY;
  for (ToolBarWidget* bar : findChildren<ToolBarWidget*>()) bar->SetFrameDockSides(m_dwDockSides);
}

void FrameWidget::AdoptView(QWidget* view) {
  // A central widget that setCentralWidget replaced would be deleted by Qt;
  // the framework still owns its native, so it is taken out first.
  if (QWidget* previous = takeCentralWidget()) {
    previous->setParent(this);
    previous->hide();
  }
  setCentralWidget(view);
}

void FrameWidget::AdoptToolBar(QToolBar* bar) {
  addToolBar(Qt::TopToolBarArea, bar);
  if (auto* ours = qobject_cast<ToolBarWidget*>(bar)) ours->SetFrameDockSides(m_dwDockSides);
}

void FrameWidget::AdoptStatusBar(QStatusBar* bar) { setStatusBar(bar); }

bool FrameWidget::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && !focusWidget()) {
    // The first activation: the frame passes the focus on to its active view
    // (Qt would give it to the first control, the zoom box). Qt keeps the
    // focus widget across later activations.
    if (CWnd* pOwner = m_link->Get()) NativeEvents::FocusGained(pOwner);
  }
  return QMainWindow::event(event);
}

void FrameWidget::closeEvent(QCloseEvent* event) {
  CWnd* pOwner = m_link->Get();
  if (!pOwner) {
    event->accept();
    return;
  }
  // The framework decides, and destroys the window if it closes.
  event->ignore();
  NativeEvents::CloseRequested(pOwner);
}

void FrameWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void FrameWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void FrameWidget::dropEvent(QDropEvent* event) {
  const std::vector<CString> paths = LocalFiles(event->mimeData());
  if (paths.empty()) return;
  event->acceptProposedAction();
  // Opened once the drop is over: opening may show a message box, and the
  // program that dragged waits until the drop is answered.
  OwnerLinkPtr link = m_link;
  QMetaObject::invokeMethod(
      this,
      [link, paths] {
        if (CWnd* pOwner = link->Get()) NativeEvents::FilesDropped(pOwner, paths);
      },
      Qt::QueuedConnection);
}

void FrameWidget::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (CWnd* pOwner = m_link->Get()) {
    const RECT client = LogicalToDevice(QRect(QPoint(0, 0), event->size()), devicePixelRatioF());
    NativeEvents::Resized(pOwner, int(client.right), int(client.bottom));
  }
}

// ---- the native ------------------------------------------------------------------------

QtFrame::QtFrame(CFrameWnd* pOwner, const NativeCreateParams& params)
    : QtWindow(MakeOwnerLink(pOwner), nullptr) {
  auto* frame = new FrameWidget(m_link);
  m_widget = frame;
  frame->setWindowTitle(ToQString(params.strText));
  const RECT& r = params.rect;
  const bool chosen = !(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) && r.left != CW_USEDEFAULT &&
                      r.right > r.left && r.bottom > r.top;
  if (chosen) {
    frame->setGeometry(DeviceToLogical(r, frame->devicePixelRatioF()));
  } else {
    QSize size = kDefaultSize;
    if (QScreen* screen = QGuiApplication::primaryScreen())
      size = size.boundedTo(screen->availableSize() * 9 / 10);
    frame->resize(size);
  }
  if (params.dwStyle & WS_VISIBLE) frame->show();
}

FrameWidget* QtFrame::Frame() const { return static_cast<FrameWidget*>(m_widget.data()); }

void QtFrame::SetMenu(const MenuItemResource* pItems, std::size_t nCount) {
  if (FrameWidget* frame = Frame()) frame->Menus()->SetMenu(pItems, nCount);
}

void QtFrame::SetAccelerators(const AcceleratorResource* pEntries, std::size_t nCount) {
  if (FrameWidget* frame = Frame()) frame->Menus()->SetAccelerators(pEntries, nCount);
}

void QtFrame::SetIcon(const BYTE* pIcon, std::size_t nSize) {
  FrameWidget* frame = Frame();
  if (!frame) return;
  const QIcon icon = IconFromIcoBytes(pIcon, nSize);
  frame->setWindowIcon(icon);
  // Message boxes and dialogs show the main window's icon too.
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

void QtFrame::SetRecentFiles(const std::vector<CString>& menuTexts) {
  if (FrameWidget* frame = Frame()) frame->Menus()->SetRecentFiles(menuTexts);
}

void QtFrame::EnableDocking(DWORD dwDockStyle) {
  if (FrameWidget* frame = Frame()) frame->SetDockSides(dwDockStyle);
}

void QtFrame::DockControlBar(NativeToolBar* pBar, DWORD dwSide) {
  FrameWidget* frame = Frame();
  auto* bar = qobject_cast<QToolBar*>(qt_window::WidgetOf(pBar));
  if (!frame || !bar) return;
  frame->addToolBar(AreaForSide(dwSide), bar);
  if (auto* ours = qobject_cast<ToolBarWidget*>(bar)) ours->SetFrameDockSides(frame->DockSides());
}

void QtFrame::RecalcLayout() {
  if (FrameWidget* frame = Frame(); frame && frame->layout()) frame->layout()->invalidate();
}

void QtFrame::DragAcceptFiles(bool bAccept) {
  if (FrameWidget* frame = Frame()) frame->setAcceptDrops(bAccept);
}
