// The forms in which a program hands its resources to the framework: menus,
// accelerator tables, toolbar layouts, strings, dialog templates, pictures and
// the version block, each under a number. The program defines one ResourceTable
// (resources/) and the framework finds everything in it by number.
// Plain data, no Qt.
#pragma once

#include <cstddef>

#include "framework/win32/WinTypes.h"

// ---- menus -----------------------------------------------------------------
// A menu is a flat list: a popup item opens a level that a MF_END item closes;
// the list itself ends with an item of flags MF_END at level 0.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_END = 0x0080;

struct MenuItemResource {
  UINT flags;        // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_END
  const char* text;  // "&Open...\tCtrl+O"; "&" marks the mnemonic, "\t" the key hint
  UINT nID;          // command; 0 for popups and separators
};

// ---- accelerators ----------------------------------------------------------
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// Virtual-key codes used by accelerator tables (letters and digits are their
// upper-case ASCII codes).
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F6 = 0x75;

struct AcceleratorResource {
  BYTE fVirt;  // FVIRTKEY | modifiers
  WORD key;    // virtual-key code
  UINT cmd;
};

// ---- dialogs ---------------------------------------------------------------
enum class DialogControlKind { Static, Icon, PushButton, DefPushButton, Edit };

struct DialogControlResource {
  DialogControlKind kind;
  int nID;           // IDC_STATIC (-1) for labels
  const char* text;  // label or button text
  UINT iconID;       // for Icon controls: the icon group
  short x, y, cx, cy;  // dialog units
  DWORD style;
};

struct DialogResource {
  short x, y, cx, cy;  // dialog units
  DWORD style;
  const char* caption;
  int pointSize;
  const char* faceName;  // a font the framework may map to the desktop's own
  const DialogControlResource* controls;
  std::size_t controlCount;
};

// ---- version block -----------------------------------------------------------
struct VersionStringResource {
  const char* key;
  const char* value;
};

struct VersionResource {
  WORD fileVersion[4];
  WORD productVersion[4];
  DWORD fileFlagsMask;
  DWORD fileFlags;
  DWORD fileOS;
  DWORD fileType;
  DWORD fileSubtype;
  const char* stringBlock;  // "040904B0"
  const VersionStringResource* strings;
  std::size_t stringCount;
  WORD translationLanguage;
  WORD translationCodePage;
};

// ---- the table -----------------------------------------------------------------
template <typename T>
struct NumberedResource {
  UINT nID;
  const T* data;
  std::size_t count;  // items, entries, bytes or words, by kind
};

struct StringResource {
  UINT nID;
  const char* text;
};

struct BinaryResource {  // a picture kept as a file: .bmp bytes or .ico bytes
  UINT nID;
  const BYTE* data;
  std::size_t size;
};

struct ResourceTable {
  const NumberedResource<MenuItemResource>* menus;
  std::size_t menuCount;
  const NumberedResource<AcceleratorResource>* accelerators;
  std::size_t acceleratorCount;
  const NumberedResource<WORD>* toolbars;  // stored form: version, width, height, count, ids
  std::size_t toolbarCount;
  const BinaryResource* bitmaps;  // whole .bmp files
  std::size_t bitmapCount;
  const BinaryResource* icons;  // whole .ico files (all sizes of one group)
  std::size_t iconCount;
  const StringResource* strings;
  std::size_t stringCount;
  const NumberedResource<DialogResource>* dialogs;  // count is 1
  std::size_t dialogCount;
  const VersionResource* version;
  // One line on what the program is, for the command line's help; may be NULL.
  const char* summary;
};

// The program's resources, defined once by the program (resources/).
extern const ResourceTable g_resourceTable;
