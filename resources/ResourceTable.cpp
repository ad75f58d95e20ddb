// The program's resource table: every resource under its number, where the
// framework looks for it.
#include "resources/ResourceParts.h"

using namespace vistrel_resources;

// constinit: the table holds only addresses and fixed counts, so it is in
// place before any constructor of a static object could look into it.
constinit const ResourceTable g_resourceTable = {
    g_menus,              std::size(g_menus),
    g_acceleratorTables,  std::size(g_acceleratorTables),
    g_toolbars,           std::size(g_toolbars),
    g_bitmaps,            std::size(g_bitmaps),
    g_icons,              std::size(g_icons),
    g_strings,            kStringCount,
    g_dialogs,            std::size(g_dialogs),
    &g_version,
    "a viewer for monochrome BMP pictures with a grey-level zoom",
};
