/*
 * Turns a file error, given as a CFileException cause and the system's error number, into a short
 * reason for a message. Both public functions search one table through Find and differ only in the
 * column they return. The strings are literals, so callers never free them. On nullptr the caller
 * words the message itself, as CFileException::GetErrorMessage does with strerror.
 */
#include "framework/core/FileErrorWords.h"

#include <cerrno>

#include "framework/core/File.h"

namespace {

// A wildcard in table rows only: an error number of 0 or -1 passed in matches just the rows marked
// with it.
constexpr long anyError = 0;

// A row with a system error number comes before the row of its cause for any
// error; the first row that matches gives the words.
struct CauseWords {
  int cause;
  long osError;
  const char* use;
  const char* save;
};

// EISDIR shares accessDenied with EACCES, so below that cause's anyError row it would never be
// reached and a folder would read "permission denied".
constexpr CauseWords kCauseWords[] = {
    {CFileException::fileNotFound, anyError, "the file does not exist",
     "the folder it is to be saved in does not exist"},
    {CFileException::badPath, ELOOP, "the path is not valid", "its symbolic links lead round in a circle"},
    {CFileException::badPath, anyError, "the path is not valid", "the folder it is to be saved in does not exist"},
    {CFileException::accessDenied, EISDIR, "it is a folder, not a file", "a folder of that name is in the way"},
    {CFileException::accessDenied, EROFS, "the file system is read-only", "the file system is read-only"},
    {CFileException::accessDenied, anyError, "permission denied", "permission denied"},
    {CFileException::tooManyOpenFiles, anyError, "too many files are open", "too many files are open"},
    {CFileException::sharingViolation, anyError, "another program is using it", "another program is using it"},
    {CFileException::lockViolation, anyError, "another program is using it", "another program is using it"},
    {CFileException::diskFull, anyError, "the disk is full", "the disk is full"},
    {CFileException::directoryFull, anyError, "the disk is full", "the disk is full"},
    {CFileException::invalidFile, EFBIG, "the file is too large (4 GB or more)", "the file would be too large"},
    {CFileException::invalidFile, EOVERFLOW, "the file is too large (4 GB or more)", "the file would be too large"},
    {CFileException::invalidFile, anyError, "it is not a file that can be read", "the file would be too large"},
    {CFileException::badSeek, anyError, "the position in the file cannot be changed", nullptr},
    {CFileException::endOfFile, anyError, "the file ends too early", nullptr},
    {CFileException::removeCurrentDir, anyError, "it is the current folder", nullptr},
    {CFileException::notRegularFile, anyError, "it is not a regular file", "it is not a regular file"},
};

const CauseWords* Find(int cause, long osError) {
  for (const CauseWords& row : kCauseWords) {
    // badPath with ELOOP stops at the ELOOP row; with ENOTDIR it passes on to the anyError row.
    if (row.cause == cause && (row.osError == anyError || row.osError == osError)) return &row;
  }
  // Causes without a row, such as genericException, end here.
  return nullptr;
}

}  // namespace

const char* FileUseReason(int cause, long osError) {
  const CauseWords* row = Find(cause, osError);
  return row ? row->use : nullptr;
}

const char* FileSaveReason(int cause, long osError) {
  const CauseWords* row = Find(cause, osError);
  // Also nullptr when the row exists but has no save words, as for endOfFile.
  return row ? row->save : nullptr;
}
