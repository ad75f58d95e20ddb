#include "shell/MainToolBar.h"

CMainToolBar::CMainToolBar() = default;

CMainToolBar::~CMainToolBar() = default;

// Empty: the zoom box's notifications go on to the frame, which routes them to
// the document.
BEGIN_MESSAGE_MAP(CMainToolBar, CToolBar)
END_MESSAGE_MAP()
