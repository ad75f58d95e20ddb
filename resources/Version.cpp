// The version block (resource 1): version 1.0.0.1, a US English string block
// in Unicode ("040904B0") and its translation entry.
#include "resources/ResourceParts.h"

namespace vistrel_resources {

namespace {

constexpr DWORD VS_FF_DEBUG = 0x1;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x3F;
constexpr DWORD VOS__WINDOWS32 = 0x4;
constexpr DWORD VFT_APP = 0x1;

// Only a build that carries the debug checks calls itself a debug build.
#ifdef _DEBUG
constexpr bool kDebugBuild = true;
#else
constexpr bool kDebugBuild = false;
#endif
constexpr DWORD kFileFlags = kDebugBuild ? VS_FF_DEBUG : 0;

const VersionStringResource kVersionStrings[] = {
    {"CompanyName", ""},
    {"FileDescription", "Vistrel MFC Application"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "Vistrel"},
    {"LegalCopyright", VISTREL_COPYRIGHT},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "Vistrel.EXE"},
    {"ProductName", "Vistrel Application"},
    {"ProductVersion", "1, 0, 0, 1"},
};

}  // namespace

const VersionResource g_version = {
    {1, 0, 0, 1},
    {1, 0, 0, 1},
    VS_FFI_FILEFLAGSMASK,
    kFileFlags,
    VOS__WINDOWS32,
    VFT_APP,
    0,           // no subtype
    "040904B0",  // language 0x0409, code page 1200 (0x04B0)
    kVersionStrings,
    std::size(kVersionStrings),
    0x0409,
    1200,
};

}  // namespace vistrel_resources
