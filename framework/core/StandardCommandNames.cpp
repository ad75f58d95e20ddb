/*
 * Looks a command number up in a constant table, row by row from the top.
 */
#include "framework/core/StandardCommandNames.h"

#include "framework/core/StandardIds.h"

namespace {

struct CommandName {
  UINT nID;
  const char* name;
};

// Row order is free while each number appears once; for a repeated number the first row would win.
constexpr CommandName kNames[] = {
    {ID_FILE_NEW, "New"},
    {ID_FILE_OPEN, "Open"},
    {ID_FILE_CLOSE, "Close"},
    {ID_FILE_SAVE, "Save"},
    {ID_FILE_SAVE_AS, "Save As"},
    {ID_FILE_PRINT, "Print"},
    {ID_EDIT_CLEAR, "Erase"},
    {ID_EDIT_CLEAR_ALL, "Erase All"},
    {ID_EDIT_COPY, "Copy"},
    {ID_EDIT_CUT, "Cut"},
    {ID_EDIT_FIND, "Find"},
    {ID_EDIT_PASTE, "Paste"},
    {ID_EDIT_REPEAT, "Repeat"},
    {ID_EDIT_REPLACE, "Replace"},
    {ID_EDIT_SELECT_ALL, "Select All"},
    {ID_EDIT_UNDO, "Undo"},
    {ID_EDIT_REDO, "Redo"},
    {ID_WINDOW_SPLIT, "Split"},
    {ID_APP_ABOUT, "About"},
    {ID_APP_EXIT, "Exit"},
    {ID_NEXT_PANE, "Next Pane"},
    {ID_PREV_PANE, "Previous Pane"},
    {ID_VIEW_TOOLBAR, "Toolbar"},
    {ID_VIEW_STATUS_BAR, "Status Bar"},
};

}  // namespace

// The names are string literals: they stay valid for the whole run, and the caller must not free
// them.
const char* StandardCommandName(UINT nID) {
  for (const CommandName& entry : kNames)
    if (entry.nID == nID) return entry.name;
  return nullptr;
}
