// The recent-file list: at most N paths, most recent first, kept in the
// settings store under section "Recent File List", entries "File1".."FileN".
#pragma once

#include <functional>
#include <vector>

#include "framework/core/String.h"

class SettingsStore;

class CRecentFileList {
 public:
  // nSize entries at most (clamped to 1..16, the menu's command range).
  explicit CRecentFileList(UINT nSize, LPCTSTR lpszSection = "Recent File List",
                           LPCTSTR lpszEntryFormat = "File%d");

  // Puts the path first; an entry already naming the same file moves up
  // instead of appearing twice; the oldest falls off beyond the size. Relative
  // paths are made absolute. Empty paths are ignored.
  void Add(LPCTSTR lpszPathName);
  void Remove(int nIndex);
  int GetSize() const { return int(m_nSize); }
  int GetCount() const { return int(m_arrNames.size()); }
  // Empty for an index out of range.
  CString operator[](int nIndex) const;
  const std::vector<CString>& GetNames() const { return m_arrNames; }
  // Menu texts "&1 /path/page.bmp" ("&" in a path doubled).
  std::vector<CString> GetMenuTexts() const;

  // Entries that are empty, not absolute paths, hold control characters or
  // repeat an earlier one are skipped.
  void ReadList(SettingsStore& store);
  void WriteList(SettingsStore& store) const;
  // Applies `change` (Add, Remove) to the list merged with the store as it is
  // now, and writes the result there at once: the store's entries in their
  // order, then this list's own that the store lacks, so that what another
  // window wrote meanwhile is kept and nothing of this one's is lost.
  void UpdateStore(SettingsStore& store, const std::function<void(CRecentFileList&)>& change);
  // The index of the entry naming this path, or -1.
  int Find(const CString& path) const;

 private:
  UINT m_nSize;
  CString m_strSectionName;
  CString m_strEntryFormat;
  std::vector<CString> m_arrNames;
};
