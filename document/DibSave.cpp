/*
 * Puts a picture in place of a file through ReplaceFileContent, and turns a refused argument, a
 * false return or a thrown CFileException into FALSE with a one-sentence message from SaveFailure.
 */
#include "document/DibSave.h"

#include <cstring>

#include "document/DibProblemMessage.h"
#include "framework/core/File.h"
#include "framework/core/FileErrorWords.h"
#include "framework/core/FileReplacement.h"

namespace {

CString SaveFailure(const char* pathName, const char* reason) {
  CString text;
  text.Format("\"%s\" could not be saved: %s.", FileNameOfPath(pathName).GetString(), reason);
  return text;
}

// Words from FileSaveReason win over the system's text. strerror may reuse its buffer, so the
// result has to be copied before another such call, as SaveFailure does.
const char* Reason(const CFileException& e) {
  if (const char* words = FileSaveReason(e.m_cause, e.m_lOsError)) return words;
  return e.m_lOsError > 0 ? std::strerror(int(e.m_lOsError)) : "the file could not be written";
}

}  // namespace

BOOL SavePackedDibReplacing(HPACKEDDIB hDib, const char* pathName, CString* errorText) {
  // With a null errorText the messages land here, so no path below tests the pointer.
  CString ignored;
  CString& error = errorText ? *errorText : ignored;
  if (!pathName || !*pathName) {
    error = SaveFailure("", "no file name was given");
    return FALSE;
  }
  if (!hDib) {
    error = SaveFailure(pathName, "there is no picture to save");
    return FALSE;
  }
  try {
    // The new file is created exclusively beside the target and takes its
    // place only once it is complete on the disk.
    if (!ReplaceFileContent(pathName, [hDib](CFile& file) { return WritePackedDibFile(hDib, file); })) {
      error = SaveFailure(pathName, "the picture cannot be written as a .bmp file");
      return FALSE;
    }
  } catch (CFileException* e) {
    // Reason reads the exception, so this comes before Delete.
    error = SaveFailure(pathName, Reason(*e));
    e->Delete();
    return FALSE;
  }
  return TRUE;
}
