/*
 * Keeps one pointer to the resource table in use and searches its arrays by number. The finders
 * pass an array and its count to FindNumbered and return pointers into the table itself, so the
 * table must outlive their use; only string text is copied out. While no table is set, every
 * lookup reports nothing found.
 */
#include "framework/core/Resources.h"

namespace {

// Returns the pointer by reference so that SetResourceTable can assign through the same function
// that readers use.
const ResourceTable*& CurrentTable() {
  static const ResourceTable* table = nullptr;
  return table;
}

// A linear search in which the first of several equal numbers wins; a null array counts as empty
// whatever its count.
template <typename T>
const T* FindNumbered(const T* items, std::size_t count, UINT nID) {
  if (items == nullptr) return nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    if (items[i].nID == nID) return &items[i];
  }
  return nullptr;
}

}  // namespace

const ResourceTable* GetResourceTable() { return CurrentTable(); }

void SetResourceTable(const ResourceTable* pTable) { CurrentTable() = pTable; }

BOOL LoadResourceString(UINT nID, CString& rString) {
  const ResourceTable* table = GetResourceTable();
  if (table == nullptr) return FALSE;
  const StringResource* s = FindNumbered(table->strings, table->stringCount, nID);
  // On failure rString keeps whatever it held before.
  if (s == nullptr || s->text == nullptr) return FALSE;
  rString = s->text;
  return TRUE;
}

// For "a\nb\nc" and field 1, the loop leaves start at 2, the next break is at 3, and Mid(2, 1)
// gives "b". The last field has no break after it and runs to the end.
CString ExtractSubString(const CString& fullString, int nSubString) {
  if (nSubString < 0) return CString();
  int start = 0;
  for (int i = 0; i < nSubString; ++i) {
    int next = fullString.Find('\n', start);
    if (next < 0) return CString();
    start = next + 1;
  }
  int end = fullString.Find('\n', start);
  return end < 0 ? fullString.Mid(start) : fullString.Mid(start, end - start);
}

const NumberedResource<MenuItemResource>* FindMenuResource(UINT nID) {
  const ResourceTable* t = GetResourceTable();
  return t ? FindNumbered(t->menus, t->menuCount, nID) : nullptr;
}

const NumberedResource<AcceleratorResource>* FindAcceleratorResource(UINT nID) {
  const ResourceTable* t = GetResourceTable();
  return t ? FindNumbered(t->accelerators, t->acceleratorCount, nID) : nullptr;
}

const NumberedResource<WORD>* FindToolBarResource(UINT nID) {
  const ResourceTable* t = GetResourceTable();
  return t ? FindNumbered(t->toolbars, t->toolbarCount, nID) : nullptr;
}

const BinaryResource* FindBitmapResource(UINT nID) {
  const ResourceTable* t = GetResourceTable();
  return t ? FindNumbered(t->bitmaps, t->bitmapCount, nID) : nullptr;
}

const BinaryResource* FindIconResource(UINT nID) {
  const ResourceTable* t = GetResourceTable();
  return t ? FindNumbered(t->icons, t->iconCount, nID) : nullptr;
}

const DialogResource* FindDialogResource(UINT nID) {
  const ResourceTable* t = GetResourceTable();
  if (t == nullptr) return nullptr;
  const NumberedResource<DialogResource>* d = FindNumbered(t->dialogs, t->dialogCount, nID);
  return d && d->count >= 1 ? d->data : nullptr;
}
