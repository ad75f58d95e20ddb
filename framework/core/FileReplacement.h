// Replacing a file's whole content so that the file is never seen half-written.
#pragma once

#include <functional>

#include "framework/win32/WinTypes.h"

class CFile;

// Gives writeContent a file object open on a new file beside pathName (same
// folder, a hidden name no file had, created exclusively, with the permissions
// of the file it replaces). Once writeContent returns TRUE the new file is
// flushed to the disk, closed and renamed to pathName, which so holds either
// its old content or the whole new one, never a part.
//
// A symbolic link is written through: the file at the end of its chain of
// links gets the content (a link whose target is missing creates it), the new
// file is made beside that one, and every link stays as it was. Refused with
// a file error before anything is made: links that lead round in a circle,
// a folder, pipe, socket or device in the way, and a file the user may not
// write (also one made read-only in a folder that would let it be replaced).
//
// The new file is flushed before the rename and the folder after it, so that
// this holds across a power cut too. New files of earlier replacements in the
// folder whose process was killed are removed first (ReplacementTemporaries.h).
//
// TRUE: pathName holds what writeContent wrote. FALSE: writeContent returned
// FALSE. A file error at any step raises CFileException naming pathName. On
// every path but TRUE the new file is removed and pathName is as it was (an
// exception of another kind passes on after that) - but for one: when the
// folder cannot be flushed after the rename, pathName has its new content,
// which the disk did not confirm, and the error is raised.
BOOL ReplaceFileContent(const char* pathName, const std::function<BOOL(CFile& file)>& writeContent);
