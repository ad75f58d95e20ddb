#include "document/DibSave.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "document/DibProblemMessage.h"
#include "framework/core/File.h"

namespace fs = std::filesystem;

namespace {

CString SaveFailure(const char* pathName, const char* reason) {
  CString text;
  text.Format("\"%s\" could not be saved: %s.", FileNameOfPath(pathName).GetString(), reason);
  return text;
}

const char* CauseWords(const CFileException& e) {
  switch (e.m_cause) {
    case CFileException::fileNotFound:
    case CFileException::badPath:
      return "the folder it is to be saved in does not exist";
    case CFileException::accessDenied:
      return "permission denied";
    case CFileException::diskFull:
    case CFileException::directoryFull:
      return "the disk is full";
    case CFileException::invalidFile:
      return "the file would be too large";
    case CFileException::sharingViolation:
    case CFileException::lockViolation:
      return "another program is using it";
    case CFileException::tooManyOpenFiles:
      return "too many files are open";
    default:
      return e.m_lOsError > 0 ? std::strerror(int(e.m_lOsError)) : "the file could not be written";
  }
}

// ".page.bmp.3f9a1c07.tmp" in the target's folder, hidden from file lists.
// CFile has no exclusive-create mode, so the name is random and checked to be
// free; another program would have to create the same name in the instant
// between the check and the open.
fs::path FreeTemporaryPath(const fs::path& target) {
  static std::mt19937 generator{std::random_device{}()};
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 64; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(generator()));
    // Appended, not "." + name: g++ 12 at -O3 warns of an overlapping copy there.
    fs::path candidate = folder / std::string(".").append(target.filename().string()).append(suffix);
    // A missing folder also reads "not found": the open then says so.
    std::error_code ec;
    if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) return candidate;
  }
  return {};
}

// After a failure the file is abandoned; a second error closing it adds nothing.
void CloseQuietly(CFile& file) {
  if (!file.IsOpen()) return;
  try {
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
  }
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

BOOL SavePackedDibReplacing(HPACKEDDIB hDib, const char* pathName, CString* errorText) {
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
  const fs::path target(pathName);
  const fs::path temporary = FreeTemporaryPath(target);
  if (temporary.empty()) {
    error = SaveFailure(pathName, "no temporary file could be made beside it");
    return FALSE;
  }

  CFile file;
  CFileException openError;
  if (!file.Open(temporary.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive,
                 &openError)) {
    error = SaveFailure(pathName, CauseWords(openError));
    return FALSE;  // nothing was made
  }
  try {
    if (!WritePackedDibFile(hDib, file)) {
      file.Close();
      RemoveQuietly(temporary);
      error = SaveFailure(pathName, "the picture cannot be written as a .bmp file");
      return FALSE;
    }
    // A full disk may surface only at the flush or the close.
    file.Flush();
    file.Close();
  } catch (CFileException* e) {
    error = SaveFailure(pathName, CauseWords(*e));
    e->Delete();
    CloseQuietly(file);
    RemoveQuietly(temporary);
    return FALSE;
  } catch (...) {
    // Not a file error: it is not ours to report, but the half-written file is ours.
    CloseQuietly(file);
    RemoveQuietly(temporary);
    throw;
  }

  // The new file takes over the permissions of the one it replaces (a file
  // the user made read-only for others stays so).
  std::error_code ec;
  const fs::file_status old = fs::status(target, ec);
  if (!ec && fs::is_regular_file(old)) fs::permissions(temporary, old.permissions(), ec);

  // The whole file is on the disk: now it takes the target's place.
  ec.clear();
  fs::rename(temporary, target, ec);
  if (ec) {
    RemoveQuietly(temporary);
    error = SaveFailure(pathName, ec == std::errc::is_a_directory ? "a folder of that name is in the way"
                                                                  : ec.message().c_str());
    return FALSE;
  }
  return TRUE;
}
