// The bytes of the path that a file dialog hands back as text.
//
// A name whose bytes are no UTF-8 reaches the dialogs as text, each such byte
// as U+FFFD (Qt's own dialog and the desktop's, GNOME's, alike), and comes
// back so: "lit\xe9.bmp" is chosen as "lit\uFFFD.bmp", and so is a file whose
// name holds U+FFFD itself. Each part of the path that holds U+FFFD is taken
// back to the one entry of its folder that reads so. Where more than one
// entry reads so, which was chosen cannot be told, and the path is none.
#pragma once

#include <QString>

#include "framework/core/String.h"

struct ChosenPath {
  enum class Doubt {
    None,
    LookAlikes,  // two entries of a folder read as one part of the text
    NoName,      // a zero character, a lone UTF-16 surrogate, no absolute path
  };
  // Where there is doubt `path` is empty: nothing is to be opened or written.
  Doubt doubt = Doubt::NoName;
  CString path;
  // A save to an existing file whose bytes are not those of the text the
  // dialog checked: the dialog has not asked whether to replace it.
  bool bUnaskedReplace = false;
};

// bExisting (Open): the last name is taken back as the folders are. Save As
// takes it back where exactly one entry reads so (a file picked in the list),
// keeps it as typed where none does (a new file), and keeps the bytes of
// `suggested` (the document's own path, proposed as the name) for each part
// of it that the text still shows as it was proposed.
ChosenPath ChosenPathBytes(const QString& chosen, bool bExisting, const CString& suggested = CString());
