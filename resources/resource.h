// Resource, command, window and string numbers of Vistrel.
//
// The program's own numbers are defined here; the framework's standard numbers
// (File, Edit and App commands, panes, bars, framework strings, IDOK …) come
// from the framework's header under their standard names.
// Plain macros, as resource scripts have them: they work in #if and in tables.
#pragma once

#include "framework/core/StandardIds.h"

// ---- the program's own numbers ---------------------------------------------------
#define IDR_MAINFRAME 128  // menu, accelerators, toolbar, toolbar bitmap, icon, template string
#define IDI_DOCUMENT 129   // the document icon group
#define IDD_ABOUTBOX 100   // the About dialog template
#define IDC_ZOOM_BOX 101   // the zoom combo box on the toolbar
#define ID_ZOOM_PLACEHOLDER 32771  // 0x8003: the toolbar slot the zoom box takes over
#define VS_VERSION_INFO 1  // the version block
