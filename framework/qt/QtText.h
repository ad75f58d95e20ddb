// Conversions between the framework's text (UTF-8 in a CString) and Qt's, and
// between the device pixels the framework counts in and Qt's logical pixels.
// Inside the Qt layer only.
#pragma once

#include <QFile>
#include <QRect>
#include <QString>
#include <QUrl>

#include "framework/core/String.h"
#include "framework/win32/WinTypes.h"

inline QString ToQString(const CString& text) {
  return QString::fromUtf8(text.GetString(), text.GetLength());
}

inline CString ToCString(const QString& text) { return CString(text.toUtf8().toStdString()); }

// File paths are bytes in the local file-name encoding, not display text.
// QString holds only text: a name whose bytes are no UTF-8 does not survive
// these two conversions (each such byte becomes U+FFFD). Keep paths as bytes
// wherever the bytes are at hand; QString is for showing them.
inline CString PathToCString(const QString& path) {
  return CString(QFile::encodeName(path).toStdString());
}

inline QString PathToQString(const CString& path) {
  return QFile::decodeName(QByteArray(path.GetString(), path.GetLength()));
}

// The file a file: URL names, byte for byte: its percent-escapes are the
// name's bytes, UTF-8 or not (a dropped file's URL). Empty when the URL names
// no local file.
CString LocalFileOfUrl(const QUrl& url);

// A rectangle of logical pixels as the device pixels it covers: edges move
// outwards to whole device pixels.
RECT LogicalToDevice(const QRect& logical, qreal dpr);
// A rectangle of device pixels as the logical pixels that cover it.
QRect DeviceToLogical(const RECT& device, qreal dpr);
