// Menu 128: the main window's menu bar, in the framework's flat form.
#include "resources/ResourceParts.h"

#include "resources/resource.h"

namespace vistrel_resources {

// A separator and the end of a level carry an empty text rather than none, so
// that a reader may take every text as a string.
namespace {

const MenuItemResource kMainMenu[] = {
    {MF_POPUP, "&File", 0},
    {MF_STRING, "&New\tCtrl+N", ID_FILE_NEW},
    {MF_STRING, "&Open...\tCtrl+O", ID_FILE_OPEN},
    {MF_STRING, "&Save\tCtrl+S", ID_FILE_SAVE},
    {MF_STRING, "Save &As...", ID_FILE_SAVE_AS},
    {MF_SEPARATOR, "", 0},
    // The framework puts the recent-file list in this place.
    {MF_STRING | MF_GRAYED, "Recent File", ID_FILE_MRU_FILE1},
    {MF_SEPARATOR, "", 0},
    {MF_STRING, "E&xit", ID_APP_EXIT},
    {MF_END, "", 0},

    {MF_POPUP, "&Edit", 0},
    {MF_STRING, "&Undo\tCtrl+Z", ID_EDIT_UNDO},
    {MF_SEPARATOR, "", 0},
    {MF_STRING, "Cu&t\tCtrl+X", ID_EDIT_CUT},
    {MF_STRING, "&Copy\tCtrl+C", ID_EDIT_COPY},
    {MF_STRING, "&Paste\tCtrl+V", ID_EDIT_PASTE},
    {MF_END, "", 0},

    {MF_POPUP, "&View", 0},
    {MF_STRING, "&Toolbar", ID_VIEW_TOOLBAR},
    {MF_STRING, "&Status Bar", ID_VIEW_STATUS_BAR},
    {MF_END, "", 0},

    {MF_POPUP, "&Help", 0},
    {MF_STRING, "&About Vistrel...", ID_APP_ABOUT},
    {MF_END, "", 0},

    {MF_END, "", 0},  // the menu bar itself
};

}  // namespace

const NumberedResource<MenuItemResource> g_menus[] = {
    {IDR_MAINFRAME, kMainMenu, std::size(kMainMenu)},
};

}  // namespace vistrel_resources
