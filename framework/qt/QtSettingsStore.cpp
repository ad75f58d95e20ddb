#include "framework/qt/QtSettingsStore.h"

#include <QSettings>

#include "framework/qt/QtText.h"

namespace {

// Sections and entries are names of their own; a "/" or "\" in one would
// make QSettings open a sub-group, so those are escaped.
QString KeyFor(const CString& section, const CString& entry) {
  auto escape = [](QString name) {
    name.replace(u'%', QStringLiteral("%25"));
    name.replace(u'/', QStringLiteral("%2F"));
    name.replace(u'\\', QStringLiteral("%5C"));
    return name;
  };
  return escape(ToQString(section)) + u'/' + escape(ToQString(entry));
}

}  // namespace

QtSettingsStore::QtSettingsStore(const CString& registryKey, const CString& appName)
    : m_settings(std::make_unique<QSettings>(ToQString(registryKey), ToQString(appName))) {}

QtSettingsStore::~QtSettingsStore() { m_settings->sync(); }

BOOL QtSettingsStore::ReadString(const CString& section, const CString& entry, CString& value) {
  // A damaged file reads as far as it can be read; a value that is no text
  // counts as missing.
  const QVariant stored = m_settings->value(KeyFor(section, entry));
  if (!stored.isValid() || !stored.canConvert<QString>()) return FALSE;
  value = ToCString(stored.toString());
  return TRUE;
}

void QtSettingsStore::WriteString(const CString& section, const CString& entry, const CString& value) {
  m_settings->setValue(KeyFor(section, entry), ToQString(value));
}

void QtSettingsStore::RemoveEntry(const CString& section, const CString& entry) {
  m_settings->remove(KeyFor(section, entry));
}

void QtSettingsStore::Flush() { m_settings->sync(); }
