// The pieces of the program's resource table, one kind to a file in
// resources/, gathered by ResourceTable.cpp. Callers outside resources/ use
// g_resourceTable (framework/core/ResourceTypes.h), never these.
//
// Every piece has a count known here, so that the table is made entirely
// of constants and is filled in before any code runs — also before the
// constructors of static objects that may read it.
#pragma once

#include <cstddef>
#include <iterator>

#include "framework/core/ResourceTypes.h"

// The one copyright line, shown in the About box and kept in the version block.
#define VISTREL_COPYRIGHT "Copyright (C) 2026"

namespace vistrel_resources {

extern const NumberedResource<MenuItemResource> g_menus[1];
extern const NumberedResource<AcceleratorResource> g_acceleratorTables[1];
extern const NumberedResource<WORD> g_toolbars[1];
extern const NumberedResource<DialogResource> g_dialogs[1];

// Declared without its bound so that Strings.cpp can check its count.
inline constexpr std::size_t kStringCount = 57;
extern const StringResource g_strings[];

extern const VersionResource g_version;

// The picture files, built in from resources/ at build time (Pictures.cpp).
extern const BinaryResource g_bitmaps[1];
extern const BinaryResource g_icons[2];

}  // namespace vistrel_resources
