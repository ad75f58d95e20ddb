// The settings store on this desktop: QSettings under the registry key (as the
// organisation) and the application's name. On Linux that is
// ~/.config/<key>/<application>.conf. Values keep every byte: text as text,
// anything that is no UTF-8 (a file name) as a byte array.
#pragma once

#include <memory>

#include "framework/core/Settings.h"

class QSettings;

class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore(const CString& registryKey, const CString& appName);
  ~QtSettingsStore() override;

  BOOL ReadString(const CString& section, const CString& entry, CString& value) override;
  void WriteString(const CString& section, const CString& entry, const CString& value) override;
  void RemoveEntry(const CString& section, const CString& entry) override;
  void Flush() override;
  void Update(const std::function<void()>& change) override;

 private:
  std::unique_ptr<QSettings> m_settings;
};
