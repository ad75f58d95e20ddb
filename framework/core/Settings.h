// The settings store: named values in sections, kept between runs. The desktop
// layer gives a persistent one (NativeBackend::OpenSettings); without a desktop
// the application keeps its settings in memory. A missing or damaged store
// reads as empty: no read is an error.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "framework/core/String.h"

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // TRUE and the value when the entry exists.
  virtual BOOL ReadString(const CString& section, const CString& entry, CString& value) = 0;
  virtual void WriteString(const CString& section, const CString& entry, const CString& value) = 0;
  virtual void RemoveEntry(const CString& section, const CString& entry) = 0;
  // Writes what is pending to its medium.
  virtual void Flush() {}
  // A read-modify-write of values that other processes share (the recent-file
  // list of two windows): `change` runs on the values as the medium holds them
  // now, and what it writes is on the medium when this returns. Other
  // processes doing the same wait for it, so neither loses the other's change.
  virtual void Update(const std::function<void()>& change) {
    change();
    Flush();
  }
};

// A store in memory (tests; the application without a desktop).
class MemorySettingsStore : public SettingsStore {
 public:
  BOOL ReadString(const CString& section, const CString& entry, CString& value) override;
  void WriteString(const CString& section, const CString& entry, const CString& value) override;
  void RemoveEntry(const CString& section, const CString& entry) override;
  std::size_t GetEntryCount() const { return m_values.size(); }

 private:
  std::map<std::pair<std::string, std::string>, std::string> m_values;
};
