// The string table: the document template string and the framework's texts
// (application title, idle message, command prompts, indicator texts and the
// system menu's prompts), in ascending order of number.
//
// A command prompt is the status-bar text, a line feed, then the tooltip.
#include "resources/ResourceParts.h"

#include "resources/resource.h"

namespace vistrel_resources {

// The document template reads seven fields by index: window title, document
// name (empty: the framework's own name for untitled documents), name in the
// New dialog, filter text, filter extension, file type id, file type name.
#define VISTREL_DOCUMENT_STRING \
  "Vistrel\n\nVistre\nBitmap Files (*.bmp)\n.bmp\nVistrel\nVistre Document"

#define VISTREL_MRU_PROMPT "Open this document"

const StringResource g_strings[] = {
    {IDR_MAINFRAME, VISTREL_DOCUMENT_STRING},
    {AFX_IDS_APP_TITLE, "Vistrel"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    // The recent files share one prompt and have no tooltip.
    {ID_FILE_MRU_FILE1, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE2, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE3, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE4, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE5, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE6, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE7, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE8, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE9, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE10, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE11, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE12, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE13, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE14, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE15, VISTREL_MRU_PROMPT},
    {ID_FILE_MRU_FILE16, VISTREL_MRU_PROMPT},
    {ID_EDIT_CLEAR, "Erase the selection\nErase"},
    {ID_EDIT_CLEAR_ALL, "Erase everything\nErase All"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_FIND, "Find the specified text\nFind"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_REPEAT, "Repeat the last action\nRepeat"},
    {ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
    {ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
    {ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {AFX_IDS_SCSIZE, "Change the window size"},
    {AFX_IDS_SCMOVE, "Change the window position"},
    {AFX_IDS_SCMINIMIZE, "Reduce the window to an icon"},
    {AFX_IDS_SCMAXIMIZE, "Enlarge the window to full size"},
    {AFX_IDS_SCNEXTWINDOW, "Switch to the next document window"},
    {AFX_IDS_SCPREVWINDOW, "Switch to the previous document window"},
    {AFX_IDS_SCCLOSE, "Close the active window and prompts to save the documents"},
    {AFX_IDS_SCRESTORE, "Restore the window to normal size"},
    {AFX_IDS_SCTASKLIST, "Activate Task List"},
};

static_assert(std::size(g_strings) == kStringCount);

#undef VISTREL_DOCUMENT_STRING
#undef VISTREL_MRU_PROMPT

}  // namespace vistrel_resources
