// The type of a message box (its buttons, its icon and its default button, or-ed
// together) and the answers it gives: the one list of them, for the callers of
// AfxMessageBox and for the layer that shows the box.
#pragma once

#include "framework/core/StandardIds.h"
#include "framework/win32/WinTypes.h"

// ---- the buttons (the low four bits) -------------------------------------------------
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;

// ---- the icon (the next four) ----------------------------------------------------------
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;

// ---- the default button, counted from 0 (the four after them) -------------------------
constexpr UINT MB_DEFMASK = 0x00000F00;

// ---- the answers ------------------------------------------------------------------------
// IDOK and IDCANCEL come from framework/core/StandardIds.h.
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
