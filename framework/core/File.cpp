#include "framework/core/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "framework/core/FileErrorWords.h"

// ---- CFileException ----------------------------------------------------------

int CFileException::OsErrorToCause(int osError) {
  switch (osError) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return badPath;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return accessDenied;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
      return sharingViolation;
    case ENOSPC:
    case EDQUOT:
      return diskFull;
    case EFBIG:
    case EOVERFLOW:
      return invalidFile;
    case ESPIPE:
      return badSeek;
    case EIO:
      return hardIO;
    default:
      return genericException;
  }
}

CString CFileException::GetErrorMessage() const {
  CString name = m_strFileName.IsEmpty() ? CString("the file") : "\"" + m_strFileName + "\"";
  const char* reason = FileUseReason(m_cause, m_lOsError);
  CString text;
  if (!reason && (m_nOperation == reading || m_nOperation == writing)) {
    text.Format("A %s error occurred while %s %s.", m_nOperation == reading ? "read" : "write",
                m_nOperation == reading ? "reading" : "writing", name.GetString());
    return text;
  }
  static const char* const verbs[] = {"open", "read", "write", "close"};
  const char* verb = m_nOperation >= opening && m_nOperation <= closing ? verbs[m_nOperation] : "use";
  if (reason) {
    text.Format("Cannot %s %s: %s.", verb, name.GetString(), reason);
  } else if (m_lOsError > 0) {
    text.Format("Cannot %s %s: %s.", verb, name.GetString(), std::strerror(int(m_lOsError)));
  } else {
    text.Format("Cannot %s %s.", verb, name.GetString());
  }
  return text;
}

// ---- CFile ---------------------------------------------------------------------

CFile::CFile() = default;

CFile::CFile(const char* pszFileName, UINT nOpenFlags) {
  CFileException error;
  if (!Open(pszFileName, nOpenFlags, &error)) throw new CFileException(error);
}

CFile::~CFile() {
  if (m_fd >= 0) ::close(m_fd);  // errors here cannot be raised from a destructor
}

BOOL CFile::Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError) {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  m_strFileName = pszFileName;
  auto fail = [&](int osError) {
    if (pError) *pError = CFileException(CFileException::OsErrorToCause(osError), osError, pszFileName);
    return FALSE;
  };
  auto failNotRegular = [&] {
    if (pError) *pError = CFileException(CFileException::notRegularFile, -1, pszFileName);
    return FALSE;
  };
  if (!pszFileName || !*pszFileName) return fail(ENOENT);

  const UINT access = nOpenFlags & 0x3;
  const UINT share = nOpenFlags & 0x70;
  const bool writing = access == modeWrite || access == modeReadWrite;
  const bool reading = access != modeWrite;
  // A pipe, socket or device is turned away before it is opened at all
  // (opening some devices has effects of its own, a socket cannot be opened);
  // the check after the open below holds should it be swapped in meanwhile.
  struct stat st;
  if (reading && ::stat(pszFileName, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return failNotRegular();
  }
  int flags = O_CLOEXEC | O_NOCTTY | (access == modeWrite ? O_WRONLY : access == modeReadWrite ? O_RDWR : O_RDONLY);
  // O_TRUNC waits until the lock is held: a file that a cooperating program
  // is reading under deny-write must not be emptied by a refused open.
  if (nOpenFlags & modeCreate) flags |= O_CREAT;
  if ((nOpenFlags & modeCreate) && (nOpenFlags & modeCreateNew)) flags |= O_EXCL;
  // Non-blocking for the open itself, so that a FIFO without a writer cannot
  // hang it; cleared again below for what is kept.
  int fd;
  do {
    fd = ::open(pszFileName, flags | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(errno);

  auto refuse = [&](int osError) {
    ::close(fd);
    return fail(osError);
  };
  if (::fstat(fd, &st) != 0) return refuse(errno);
  if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
  if (reading && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failNotRegular();
  }
  int fileFlags = ::fcntl(fd, F_GETFL);
  if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) return refuse(errno);

  int lock = 0;
  if (share == shareDenyWrite) lock = LOCK_SH;
  if (share == shareExclusive || share == shareDenyRead) lock = LOCK_EX;
  if (writing && share != shareDenyNone) lock = LOCK_EX;
  if (lock) {
    int rc;
    do {
      rc = ::flock(fd, lock | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // File systems without flock() support give no sharing at all rather than
    // no file.
    if (rc != 0 && errno != ENOLCK && errno != EOPNOTSUPP) return refuse(errno);
  }
  if ((nOpenFlags & modeCreate) && writing && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    return refuse(errno);
  }
  m_fd = fd;
  return TRUE;
}

DWORD CFile::GetLength() const {
  if (m_fd < 0) ThrowOsError(EBADF, CFileException::reading);
  struct stat st;
  if (::fstat(m_fd, &st) != 0) ThrowOsError(errno, CFileException::reading);
  // A length that does not fit the 32-bit result is refused rather than
  // wrapped, so such a file is never read in part as if it were whole.
  if (st.st_size < 0 || std::uint64_t(st.st_size) > 0xFFFFFFFFu) {
    ThrowOsError(EFBIG, CFileException::reading);
  }
  return DWORD(st.st_size);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (m_fd < 0) ThrowOsError(EBADF, CFileException::reading);
  if (!lpBuf) ThrowOsError(EINVAL, CFileException::reading);
  auto* out = static_cast<char*>(lpBuf);
  UINT delivered = 0;
  while (delivered < nCount) {
    ssize_t n = ::read(m_fd, out + delivered, nCount - delivered);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno, CFileException::reading);
    }
    if (n == 0) break;  // end of file
    delivered += UINT(n);
  }
  return delivered;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (m_fd < 0) ThrowOsError(EBADF, CFileException::writing);
  if (!lpBuf) ThrowOsError(EINVAL, CFileException::writing);
  const auto* in = static_cast<const char*>(lpBuf);
  UINT written = 0;
  while (written < nCount) {
    ssize_t n = ::write(m_fd, in + written, nCount - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno, CFileException::writing);
    }
    if (n == 0) ThrowOsError(ENOSPC, CFileException::writing);
    written += UINT(n);
  }
}

void CFile::Flush() {
  if (m_fd < 0) ThrowOsError(EBADF, CFileException::writing);
  // Devices and pipes cannot be synchronised; there is nothing to flush then.
  if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
    ThrowOsError(errno, CFileException::writing);
  }
}

void CFile::Close() {
  if (m_fd < 0) return;
  int fd = m_fd;
  m_fd = -1;
  // The descriptor is gone after close() even when it reports an error
  // (EINTR included), so it is never retried.
  if (::close(fd) != 0 && errno != EINTR) ThrowOsError(errno, CFileException::closing);
}

void CFile::ThrowOsError(int osError) const { ThrowOsError(osError, CFileException::opening); }

void CFile::ThrowOsError(int osError, int operation) const {
  throw new CFileException(CFileException::OsErrorToCause(osError), osError, m_strFileName, operation);
}
