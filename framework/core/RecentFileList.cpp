/*
 * Keeps recent paths newest first, without duplicates and at most m_nSize long, and stores them as
 * numbered settings entries. Add normalises a path before comparing it, while ReadList takes
 * stored absolute paths as they are. UpdateStore joins the stored list with this object's own
 * before it applies a change and writes the result.
 */
#include "framework/core/RecentFileList.h"

#include <algorithm>
#include <filesystem>

#include "framework/core/Settings.h"

namespace {

// The menu holds 16 commands for recent files (ID_FILE_MRU_FILE1..16).
constexpr UINT kMaxEntries = 16;

// The form a path is kept in: absolute and without "." or ".." steps, so that
// one file is one entry.
CString Normalise(const CString& path) {
  // The error code keeps a failure from throwing; the path is then kept as given. The clean-up
  // works on the text alone: "/a/b/../c.bmp" becomes "/a/c.bmp", and symbolic links are not
  // followed.
  std::error_code error;
  auto absolute = std::filesystem::absolute(std::filesystem::path(path.str()), error);
  if (error) return path;
  return CString(absolute.lexically_normal().string());
}

bool HasControlCharacter(const CString& text) {
  // Unsigned, because bytes from 0x80 up could otherwise be negative and count as control
  // characters.
  for (unsigned char c : text.str()) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

// A size of 0 becomes 1 and a size of 40 becomes 16, so the list can always hold an entry.
CRecentFileList::CRecentFileList(UINT nSize, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat)
    : m_nSize(std::clamp(nSize, 1u, kMaxEntries)),
      m_strSectionName(lpszSection ? lpszSection : "Recent File List"),
      m_strEntryFormat(lpszEntryFormat ? lpszEntryFormat : "File%d") {}

void CRecentFileList::Add(LPCTSTR lpszPathName) {
  CString path(lpszPathName);
  if (path.IsEmpty() || HasControlCharacter(path)) return;
  path = Normalise(path);
  // Erasing before inserting moves a known path to the front: A, B, C with C added gives C, A, B.
  // The resize below then drops the oldest.
  m_arrNames.erase(std::remove(m_arrNames.begin(), m_arrNames.end(), path), m_arrNames.end());
  m_arrNames.insert(m_arrNames.begin(), path);
  if (m_arrNames.size() > m_nSize) m_arrNames.resize(m_nSize);
}

void CRecentFileList::Remove(int nIndex) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  m_arrNames.erase(m_arrNames.begin() + nIndex);
}

CString CRecentFileList::operator[](int nIndex) const {
  if (nIndex < 0 || nIndex >= GetCount()) return CString();
  return m_arrNames[std::size_t(nIndex)];
}

std::vector<CString> CRecentFileList::GetMenuTexts() const {
  std::vector<CString> texts;
  for (std::size_t i = 0; i < m_arrNames.size(); ++i) {
    // "&" marks the mnemonic in a menu text: one in a path is doubled.
    std::string escaped;
    for (char c : m_arrNames[i].str()) {
      if (c == '&') escaped += '&';
      escaped += c;
    }
    CString text;
    // Numbers start at 1: a first entry "/a/R&D.bmp" gives "&1 /a/R&&D.bmp".
    text.Format("&%zu %s", i + 1, escaped.c_str());
    texts.push_back(text);
  }
  return texts;
}

void CRecentFileList::ReadList(SettingsStore& store) {
  m_arrNames.clear();
  for (UINT i = 1; i <= m_nSize; ++i) {
    CString entry, value;
    entry.Format(m_strEntryFormat, int(i));
    // A missing number does not end the reading: with only entries 1 and 3 stored, they become
    // indexes 0 and 1.
    if (!store.ReadString(m_strSectionName, entry, value)) continue;
    // A damaged entry is left out; the others keep their order.
    if (value.IsEmpty() || HasControlCharacter(value)) continue;
    if (!std::filesystem::path(value.str()).is_absolute()) continue;
    if (std::find(m_arrNames.begin(), m_arrNames.end(), value) != m_arrNames.end()) continue;
    m_arrNames.push_back(value);
  }
}

void CRecentFileList::WriteList(SettingsStore& store) const {
  for (UINT i = 1; i <= m_nSize; ++i) {
    CString entry;
    entry.Format(m_strEntryFormat, int(i));
    if (i <= m_arrNames.size()) {
      store.WriteString(m_strSectionName, entry, m_arrNames[i - 1]);
    } else {
      // Numbers past the end are removed, or entries of a longer earlier list would return at the
      // next read.
      store.RemoveEntry(m_strSectionName, entry);
    }
  }
}

void CRecentFileList::UpdateStore(SettingsStore& store, const std::function<void(CRecentFileList&)>& change) {
  // Copied first because ReadList clears m_arrNames. With A, B stored and B, C held here, the
  // merge gives A, B, C; when space runs out, stored paths win.
  const std::vector<CString> own = m_arrNames;
  store.Update([&] {
    ReadList(store);
    for (const CString& name : own) {
      if (m_arrNames.size() >= m_nSize) break;
      if (Find(name) < 0) m_arrNames.push_back(name);
    }
    // Runs after the merge, so that a path it removes is not added back before the write.
    change(*this);
    WriteList(store);
  });
}

// Compares exact text, so a path in another form gives -1.
int CRecentFileList::Find(const CString& path) const {
  auto it = std::find(m_arrNames.begin(), m_arrNames.end(), path);
  return it == m_arrNames.end() ? -1 : int(it - m_arrNames.begin());
}
