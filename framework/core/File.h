// CFile over the operating system's files, and CFileException, which open, read
// and write failures raise. Exceptions are thrown as pointers to heap objects
// (`throw new CFileException(...)`); whoever catches one for good reports it
// and calls Delete().
#pragma once

#include "framework/core/String.h"
#include "framework/win32/WinTypes.h"

class CException {
 public:
  virtual ~CException() = default;
  // Frees the exception object; every catch that ends an exception calls it.
  void Delete() { delete this; }
  // A plain-words description for a message box.
  virtual CString GetErrorMessage() const = 0;
};

class CFileException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
    // A pipe, a socket or a device where a file was to be read.
    notRegularFile,
  };

  // What the file object was doing when the error arose; it picks the words of
  // the message ("Cannot open", "A read error occurred while reading" ...).
  enum Operation { opening = 0, reading, writing, closing };

  CFileException(int cause = none, long lOsError = -1, const char* pszFileName = nullptr,
                 int operation = opening)
      : m_cause(cause), m_lOsError(lOsError), m_strFileName(pszFileName), m_nOperation(operation) {}

  // The cause for an errno value (ENOENT gives fileNotFound, EACCES accessDenied...).
  static int OsErrorToCause(int osError);
  // "Cannot open \"/x/y.bmp\": the file does not exist." and the like.
  CString GetErrorMessage() const override;

  int m_cause;
  long m_lOsError;
  CString m_strFileName;
  int m_nOperation;
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,
    // With modeCreate: the name must be free; an existing file, link or
    // anything else of that name is not opened (EEXIST).
    modeCreateNew = 0x10000,
  };

  CFile();
  // Opens the file or raises CFileException.
  //
  // Sharing on this system is advisory: shareDenyWrite takes a shared flock()
  // and shareExclusive / shareDenyRead an exclusive one; opening for writing
  // (unless shareDenyNone) takes an exclusive one before modeCreate truncates.
  // So cooperating programs that lock are kept out, and a file another
  // cooperating program is reading is not truncated under it; a program that
  // takes no lock is not stopped. A lock that is held elsewhere gives
  // sharingViolation. A directory is refused (accessDenied).
  //
  // Only regular files are opened for reading (modeRead, modeReadWrite): a
  // pipe, a socket or a device, also one reached through a symbolic link, is
  // refused (notRegularFile) before any byte is read, so that no read waits
  // for a writer or never ends. A write-only open may name a device
  // (/dev/null, /dev/full).
  CFile(const char* pszFileName, UINT nOpenFlags);
  virtual ~CFile();  // closes the file; errors at this point are not raised
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // FALSE (and, when given, the exception filled in) when it cannot be opened.
  virtual BOOL Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  // The whole file's length in bytes, whatever the current position. A file of
  // 4 GiB or more raises CFileException (invalidFile) instead of wrapping.
  virtual DWORD GetLength() const;
  // Up to nCount bytes from the current position; the count delivered, less
  // than nCount only at the end of the file. Raises CFileException on a read error.
  virtual UINT Read(void* lpBuf, UINT nCount);
  // All nCount bytes or CFileException.
  virtual void Write(const void* lpBuf, UINT nCount);
  // Flushes to the device; raises CFileException on failure.
  virtual void Flush();
  // Closes; raises CFileException when the system reports an error (a full disk
  // may surface only here).
  virtual void Close();

  CString GetFilePath() const { return m_strFileName; }
  bool IsOpen() const { return m_fd >= 0; }

 protected:
  [[noreturn]] void ThrowOsError(int osError) const;  // an error while opening
  [[noreturn]] void ThrowOsError(int osError, int operation) const;

  int m_fd = -1;
  CString m_strFileName;
};
