// The words a user is shown when a picture is not kept: the file's name and
// what is wrong with it.
#pragma once

#include "document/DibAcceptance.h"
#include "framework/core/String.h"

// The last component of a path (after the last '/'), for messages.
CString FileNameOfPath(const char* pathName);

// `"page.bmp" cannot be shown: the file is damaged (its pixel rows are
// incomplete).` and the like; empty for DibProblem::None. A picture of more
// than two colours gets the program's one fixed sentence, "Only monochrome
// bitmaps are supported", which names no file.
CString DibProblemMessage(DibProblem problem, const char* pathName);
// The message box style for the problem: an OK button, with the error icon
// for every problem but NotMonochrome, whose box has none.
UINT DibProblemMessageStyle(DibProblem problem);
