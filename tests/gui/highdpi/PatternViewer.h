// The viewer started once in this process on a desktop scaled by 2 (two
// device pixels to a logical one) with the test pattern open, and what the
// view should show of it. The driving is running_viewer's.
#pragma once

#include <string>

#include <QImage>

#include "framework/win32/WinTypes.h"

namespace highdpi {

// The scale factor the tests run at; main() sets it before Qt starts.
constexpr int kScale = 2;

// The program's start-up on the test pattern (theApp's InitInstance) and its
// File Exit at the end. Every test finds the pattern opened anew.
bool StartViewer();
void StopViewer();
void ReopenPattern();
const std::string& PatternPath();

// What the view should show, one source pixel to one device pixel: the
// pattern in its own colours, or its grey reduction for a zoom text (by the
// reference loop). Null for a text that changes nothing.
QImage PatternAsOpened();
QImage PatternReduced(const char* zoomText);
// Empty when `shown` holds `picture` at its top left on `background`, else
// where they first differ.
std::string CompareWithPicture(const QImage& shown, const QImage& picture, QRgb background);

}  // namespace highdpi
