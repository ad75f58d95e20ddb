/*
 * Keeps values in a map under the pair of section and entry, so equal entry names in different
 * sections stay apart and a second write replaces the first.
 */
#include "framework/core/Settings.h"

BOOL MemorySettingsStore::ReadString(const CString& section, const CString& entry, CString& value) {
  auto it = m_values.find({section.str(), entry.str()});
  if (it == m_values.end()) return FALSE;
  value = CString(it->second);
  return TRUE;
}

void MemorySettingsStore::WriteString(const CString& section, const CString& entry, const CString& value) {
  m_values[{section.str(), entry.str()}] = value.str();
}

void MemorySettingsStore::RemoveEntry(const CString& section, const CString& entry) {
  m_values.erase({section.str(), entry.str()});
}
