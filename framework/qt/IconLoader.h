// Icons of the resource table: whole .ico files with all their sizes.
#pragma once

#include <cstddef>

#include <QIcon>

#include "framework/win32/WinTypes.h"

// Every image of the .ico bytes in one icon; a null icon when Qt cannot read
// them (no bytes, damaged, or no ico image plugin).
QIcon IconFromIcoBytes(const BYTE* pIcon, std::size_t nSize);
// The icon group nID of the program's resource table, or a null icon.
QIcon IconFromResource(UINT nID);
