/*
 * Turns a DibProblem into what a message box needs: the text and the box style. DibProblemMessage
 * gives NotMonochrome its fixed sentence, and for the other problems puts a clause from Reason
 * behind the file name that FileNameOfPath cuts from the path. DibProblemMessageStyle looks at the
 * same value separately, so a caller passes both functions one problem to keep words and icon in
 * step.
 */
#include "document/DibProblemMessage.h"

#include "framework/core/App.h"
#include "framework/core/PathParts.h"

namespace {

// Each clause starts in lower case and has no full stop, because DibProblemMessage sets it between
// a colon and its own full stop. A null result means there is no clause to insert.
const char* Reason(DibProblem problem) {
  switch (problem) {
    case DibProblem::None:
    case DibProblem::NotMonochrome:  // a sentence of its own, below
      return nullptr;
    case DibProblem::FileEmpty:
      return "the file is empty";
    case DibProblem::FileTooShort:
      return "the file is too short to be a BMP picture";
    case DibProblem::NotBmpFile:
      return "it is not a BMP picture";
    case DibProblem::FileNotReadWhole:
      return "the file could not be read to its end (it may have changed while it was read)";
    case DibProblem::NoPicture:
      return "no picture was read from it";
    case DibProblem::HeaderIncomplete:
      return "the file is damaged (its header is incomplete)";
    case DibProblem::UnknownHeaderKind:
      return "its bitmap header is of a kind this program does not read";
    case DibProblem::DirectColours:
      return "it is a full-colour picture (16, 24 or 32 bits per pixel), not a two-colour one";
    case DibProblem::UnsupportedDepth:
      return "the file is damaged (its number of bits per pixel is not valid)";
    case DibProblem::Compressed:
      return "its pixels are stored compressed, in a form this program does not read";
    case DibProblem::NegativeWidth:
      return "the file is damaged (its width is negative)";
    case DibProblem::NoPixels:
      return "the picture is empty (its width or height is 0)";
    case DibProblem::SizeImpossible:
      return "the file is damaged (the picture size in its header is impossible)";
    case DibProblem::RowsIncomplete:
      return "the file is damaged (its pixel rows are incomplete)";
    case DibProblem::IndexOutsideTable:
      return "the file is damaged (its pixels name colours that its colour table does not hold)";
    case DibProblem::OutOfMemory:
      return "there is not enough memory";
  }
  // Reached only by a value that no case names. There is no default label, so a compiler can warn
  // when a new enumerator is left out.
  return "it is not a picture this program can show";
}

}  // namespace

CString FileNameOfPath(const char* pathName) {
  if (!pathName) return CString();
  // Only '/' separates; "\\" is a character of a name here.
  return CString(SplitPath(pathName).name);
}

CString DibProblemMessage(DibProblem problem, const char* pathName) {
  if (problem == DibProblem::NotMonochrome) return CString("Only monochrome bitmaps are supported");
  const char* reason = Reason(problem);
  // NotMonochrome has returned already, so only None comes out empty here.
  if (!reason) return CString();
  CString text;
  // Format takes plain char pointers for %s, hence GetString; the temporary name lives until the
  // call ends.
  text.Format("\"%s\" cannot be shown: %s.", FileNameOfPath(pathName).GetString(), reason);
  return text;
}

UINT DibProblemMessageStyle(DibProblem problem) {
  return problem == DibProblem::NotMonochrome ? MB_OK : MB_OK | MB_ICONERROR;
}
