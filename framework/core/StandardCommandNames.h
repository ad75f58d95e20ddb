// Short names of the framework's standard commands ("Print" for ID_FILE_PRINT),
// for a control that shows a command but has no text of the program's own to
// be called by: assistive technology (a screen reader) names the control so.
#pragma once

#include "framework/win32/WinTypes.h"

// NULL for a number that is no standard command.
const char* StandardCommandName(UINT nID);
