// Writing a picture over a user's file without ever leaving it half-written.
#pragma once

#include "framework/core/String.h"
#include "toolkit/PackedDib.h"

// Writes hDib as a .bmp file (WritePackedDibFile) over pathName through the
// framework's ReplaceFileContent: into a new file beside it, which replaces
// what was there in one step once it is whole on the disk; through a symbolic
// link, the file the link names. TRUE when pathName now holds the picture.
// FALSE on any failure, with *errorText (when given) naming the file and
// saying why; pathName is then as it was (FileReplacement.h names the one
// exception, a folder the disk would not flush).
BOOL SavePackedDibReplacing(HPACKEDDIB hDib, const char* pathName, CString* errorText);
