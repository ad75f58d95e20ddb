// Toolbar 128 in its stored form: version, button width and height, item
// count, then one command per item with ID_SEPARATOR (0) for a separator. The
// framework hands the images of bitmap 128 in order to the items that are not
// separators, so the placeholder (index 4) takes image 3, the empty one.
#include "resources/ResourceParts.h"

#include "resources/resource.h"

namespace vistrel_resources {

namespace {

const WORD kMainToolbar[] = {
    1,   // version
    16,  // button width
    15,  // button height
    12,  // items
    ID_FILE_NEW,
    ID_FILE_OPEN,
    ID_FILE_SAVE,
    ID_SEPARATOR,
    ID_ZOOM_PLACEHOLDER,
    ID_SEPARATOR,
    ID_EDIT_CUT,
    ID_EDIT_COPY,
    ID_EDIT_PASTE,
    ID_SEPARATOR,
    ID_FILE_PRINT,
    ID_APP_ABOUT,
};

static_assert(std::size(kMainToolbar) == 4 + 12, "the header and twelve items");
static_assert(sizeof kMainToolbar == 32, "the stored form is 32 bytes");

}  // namespace

// The count is in words.
const NumberedResource<WORD> g_toolbars[] = {
    {IDR_MAINFRAME, kMainToolbar, std::size(kMainToolbar)},
};

}  // namespace vistrel_resources
