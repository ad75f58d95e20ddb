// The settings store on this desktop: QSettings under an organisation and an
// application name, on Linux $XDG_CONFIG_HOME/<organisation>/<application>.conf
// (~/.config when unset). Values keep every byte: text as text, anything that
// is no UTF-8 (a file name) as a byte array.
#pragma once

#include <memory>

#include "framework/core/Settings.h"

class QSettings;
class QString;

class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore(const CString& organisation, const CString& appName);
  ~QtSettingsStore() override;

  BOOL ReadString(const CString& section, const CString& entry, CString& value) override;
  void WriteString(const CString& section, const CString& entry, const CString& value) override;
  void RemoveEntry(const CString& section, const CString& entry) override;
  void Flush() override;
  void Update(const std::function<void()>& change) override;

 private:
  friend std::shared_ptr<SettingsStore> OpenUserSettings(const CString&, const CString&);
  // Once, while this store's file does not exist yet: every value of the
  // store in `formerFile` copied in, that file left as it is.
  void TakeOverFormerFile(const QString& formerFile);

  std::unique_ptr<QSettings> m_settings;
};

// The application's settings where a user of this desktop looks for them:
// organisation and application both the application's name in lower case
// ("vistrel/vistrel.conf"). On the first start that finds no such file, the
// values of the store the program kept under its registry key and name before
// ("Local AppWizard-Generated Applications/Vistrel.conf") are taken over, so
// the recent files stay; that file is not changed.
std::shared_ptr<SettingsStore> OpenUserSettings(const CString& registryKey, const CString& appName);
// The folder and file name of those settings: "vistrel" for "Vistrel".
CString UserSettingsName(const CString& appName);
