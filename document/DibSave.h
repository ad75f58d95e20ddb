// Writing a picture over a user's file without ever leaving it half-written.
#pragma once

#include "framework/core/String.h"
#include "toolkit/PackedDib.h"

// Writes hDib as a .bmp file (WritePackedDibFile) into a new file beside
// pathName (same folder, a name no file has), flushes and closes it, and only
// then renames it to pathName, replacing what was there in one step. TRUE when
// pathName now holds the picture. FALSE on any failure, with *errorText (when
// given) naming the file and saying why; the new file is then removed and
// pathName is as it was.
BOOL SavePackedDibReplacing(HPACKEDDIB hDib, const char* pathName, CString* errorText);
