// The viewer started once in this process on a desktop scaled by 2 (two
// device pixels to a logical one), and what the tests look at in it.
#pragma once

#include <string>

#include <QImage>

#include "framework/win32/WinTypes.h"

class CFrameWnd;
class QAction;
class QComboBox;
class QMainWindow;
class QToolBar;
class QWidget;

namespace highdpi {

// The scale factor the tests run at; main() sets it before Qt starts.
constexpr int kScale = 2;

// The program's start-up on the test pattern (theApp's InitInstance) and its
// File Exit at the end. Every test finds the pattern opened anew.
bool StartViewer();
void StopViewer();
void ReopenPattern();
const std::string& PatternPath();

CFrameWnd* MainFrame();
QMainWindow* FrameWidget();
QWidget* ViewWidget();
QToolBar* ToolBarWidget();
QComboBox* ZoomBoxWidget();
// The action of the menu bar or of the toolbar that carries a command.
QAction* MenuAction(UINT nID);
QAction* ToolBarAction(UINT nID);

// Runs the event loop a little: focus changes, repaints, the idle update.
void Settle();
// The zoom box's text, then the focus to the view as a click there gives it.
void ApplyZoomText(const char* text);

// What the view should show, one source pixel to one device pixel: the
// pattern in its own colours, or its grey reduction for a zoom text (by the
// reference loop). Null for a text that changes nothing.
QImage PatternAsOpened();
QImage PatternReduced(const char* zoomText);
// The view's device pixels as painted now.
QImage GrabViewDevicePixels();
// Empty when `shown` holds `picture` at its top left on `background`, else
// where they first differ.
std::string CompareWithPicture(const QImage& shown, const QImage& picture, QRgb background);

}  // namespace highdpi
