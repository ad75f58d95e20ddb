// The button images of a toolbar: a strip of images side by side in one .bmp
// file, cut into icons.
#pragma once

#include <cstddef>
#include <vector>

#include <QIcon>
#include <QImage>

#include "framework/win32/WinTypes.h"

// The strip from a whole .bmp file's bytes, with the background (colour index
// 7, light grey) made transparent so that Qt can draw disabled buttons. A null
// image when the bytes are no bitmap Qt can read.
QImage LoadButtonStrip(const BYTE* pBitmap, std::size_t nSize);
// Image n of the strip at x = n * imageSize.cx; as many as fit whole.
std::vector<QIcon> CutButtonImages(const QImage& strip, SIZE imageSize);
