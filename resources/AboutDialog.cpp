// Dialog 100: the About box. Positions and sizes are in dialog units, which
// the framework scales by the dialog's font.
#include "resources/ResourceParts.h"

#include "resources/resource.h"

namespace vistrel_resources {

// The platform's standard style bits, spelt out here so that this table
// needs nothing of the window classes; qualified, so they cannot collide with
// the framework's own names.
namespace style {
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFONT = 0x40;  // the template names its font
constexpr DWORD SS_ICON = 0x03;
constexpr DWORD SS_NOPREFIX = 0x80;  // "&" is shown as it stands
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
}  // namespace style

namespace {

using namespace style;

const DialogControlResource kAboutControls[] = {
    {DialogControlKind::Icon, IDC_STATIC, "", IDR_MAINFRAME, 11, 17, 20, 20,
     WS_CHILD | WS_VISIBLE | SS_ICON},
    {DialogControlKind::Static, IDC_STATIC, "Vistrel Version 1.0", 0, 40, 10, 119, 8,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX},
    {DialogControlKind::Static, IDC_STATIC, VISTREL_COPYRIGHT, 0, 40, 25, 119, 8,
     WS_CHILD | WS_VISIBLE | WS_GROUP},
    {DialogControlKind::DefPushButton, IDOK, "OK", 0, 178, 7, 32, 14,
     WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

static_assert((WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT) == 0x80C800C0);

// 8 point "MS Sans Serif" is the classic dialog face; the framework maps it to
// the desktop's own dialog font.
const DialogResource kAboutDialog = {
    0, 0, 217, 55,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    "About Vistrel",
    8,
    "MS Sans Serif",
    kAboutControls,
    std::size(kAboutControls),
};

}  // namespace

const NumberedResource<DialogResource> g_dialogs[] = {
    {IDD_ABOUTBOX, &kAboutDialog, 1},
};

}  // namespace vistrel_resources
