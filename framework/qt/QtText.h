// Conversions between the framework's text (UTF-8 in a CString) and Qt's, and
// between the device pixels the framework counts in and Qt's logical pixels.
// Inside the Qt layer only.
#pragma once

#include <QFile>
#include <QRect>
#include <QString>

#include "framework/core/String.h"
#include "framework/win32/WinTypes.h"

inline QString ToQString(const CString& text) {
  return QString::fromUtf8(text.GetString(), text.GetLength());
}

inline CString ToCString(const QString& text) { return CString(text.toUtf8().toStdString()); }

// File paths are bytes in the local file-name encoding, not display text.
inline CString PathToCString(const QString& path) {
  return CString(QFile::encodeName(path).toStdString());
}

inline QString PathToQString(const CString& path) {
  return QFile::decodeName(QByteArray(path.GetString(), path.GetLength()));
}

// A rectangle of logical pixels as the device pixels it covers: edges move
// outwards to whole device pixels.
RECT LogicalToDevice(const QRect& logical, qreal dpr);
// A rectangle of device pixels as the logical pixels that cover it.
QRect DeviceToLogical(const RECT& device, qreal dpr);
