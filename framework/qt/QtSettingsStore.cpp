#include "framework/qt/QtSettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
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

QtSettingsStore::QtSettingsStore(const CString& organisation, const CString& appName)
    : m_settings(std::make_unique<QSettings>(ToQString(organisation), ToQString(appName))) {}

QtSettingsStore::~QtSettingsStore() { m_settings->sync(); }

BOOL QtSettingsStore::ReadString(const CString& section, const CString& entry, CString& value) {
  // A damaged file reads as far as it can be read; a value that is no text
  // counts as missing.
  const QVariant stored = m_settings->value(KeyFor(section, entry));
  if (!stored.isValid()) return FALSE;
  if (stored.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = stored.toByteArray();
    value = CString(std::string(bytes.constData(), std::size_t(bytes.size())));
    return TRUE;
  }
  if (!stored.canConvert<QString>()) return FALSE;
  value = ToCString(stored.toString());
  return TRUE;
}

void QtSettingsStore::WriteString(const CString& section, const CString& entry, const CString& value) {
  // Values are bytes (file names on Linux need not be UTF-8). Text is kept as
  // text, readable in the file and by earlier versions; anything else as a
  // byte array (QSettings writes "@ByteArray(...)" with escapes), which
  // keeps every byte.
  const QByteArray bytes(value.GetString(), value.GetLength());
  const QString text = QString::fromUtf8(bytes);
  if (text.toUtf8() == bytes) {
    m_settings->setValue(KeyFor(section, entry), text);
  } else {
    m_settings->setValue(KeyFor(section, entry), bytes);
  }
}

void QtSettingsStore::RemoveEntry(const CString& section, const CString& entry) {
  m_settings->remove(KeyFor(section, entry));
}

void QtSettingsStore::Flush() { m_settings->sync(); }

void QtSettingsStore::Update(const std::function<void()>& change) {
  // QSettings locks its file only while it writes it (atomically, through a
  // file renamed into place); a read-modify-write needs a lock around both.
  // It is a lock file of its own: QSettings' own lock file is taken again by
  // sync(), which would wait for ourselves.
  const QString file = m_settings->fileName();
  QDir().mkpath(QFileInfo(file).path());
  QLockFile lock(file + QStringLiteral(".update.lock"));
  // A holder that died leaves a lock QLockFile sees as stale; one that hangs
  // does not stop this process for longer than this.
  constexpr int kLockWaitMs = 2000;
  const bool locked = lock.tryLock(kLockWaitMs);
  // With no change of our own pending, sync() reads the file again when
  // another process has replaced it.
  m_settings->sync();
  change();
  m_settings->sync();
  if (locked) lock.unlock();
}

void QtSettingsStore::TakeOverFormerFile(const QString& formerFile) {
  const QString file = m_settings->fileName();
  if (formerFile.isEmpty() || formerFile == file || QFileInfo::exists(file) || !QFileInfo::exists(formerFile)) return;
  // Under the lock of Update, so that two starts at once take it over once
  // and no change of another process is overwritten.
  Update([this, &formerFile, &file] {
    if (QFileInfo::exists(file)) return;
    const QSettings former(formerFile, QSettings::NativeFormat);
    // Keys as the former store wrote them (sections escaped the same way),
    // values as it read them: text stays text and bytes stay bytes.
    for (const QString& key : former.allKeys()) m_settings->setValue(key, former.value(key));
  });
}

CString UserSettingsName(const CString& appName) {
  QString name = ToQString(appName).toLower();
  // One folder, not a path.
  name.replace(u'/', u'-');
  name.replace(u'\\', u'-');
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) name = QStringLiteral("settings");
  return ToCString(name);
}

std::shared_ptr<SettingsStore> OpenUserSettings(const CString& registryKey, const CString& appName) {
  const CString name = UserSettingsName(appName);
  auto store = std::make_shared<QtSettingsStore>(name, name);
  if (!registryKey.IsEmpty()) {
    const QSettings former(ToQString(registryKey), ToQString(appName));
    store->TakeOverFormerFile(former.fileName());
  }
  return store;
}
