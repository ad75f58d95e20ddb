// The pictures, built into the program from the files beside this source:
// the toolbar strip (bitmap 128) and the two icon groups (128 and 129), each
// kept whole, as the file holds it. resources.cmake turns every file into a
// list of byte values in the build tree before this file is compiled.
#include "resources/ResourceParts.h"

#include "resources/resource.h"

namespace vistrel_resources {
namespace {

const BYTE kToolbarBitmap[] = {
#include "resources/generated/toolbar.bmp.inc"
};
const BYTE kApplicationIcon[] = {
#include "resources/generated/vistrel.ico.inc"
};
const BYTE kDocumentIcon[] = {
#include "resources/generated/document.ico.inc"
};

}  // namespace

const BinaryResource g_bitmaps[] = {
    {IDR_MAINFRAME, kToolbarBitmap, sizeof kToolbarBitmap},
};
const BinaryResource g_icons[] = {
    {IDR_MAINFRAME, kApplicationIcon, sizeof kApplicationIcon},
    {IDI_DOCUMENT, kDocumentIcon, sizeof kDocumentIcon},
};

}  // namespace vistrel_resources
