// File objects that go wrong on purpose, for the paths a healthy disk rarely
// takes: a length that is not what the reads deliver, a read or write that
// raises a file error, a real file that shrinks between the length query and
// the read.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "framework/core/File.h"
#include "support/DibBuilder.h"

// A file over bytes in memory.
class ScriptedFile : public CFile {
 public:
  explicit ScriptedFile(Bytes content = {}) : content_(std::move(content)) {}

  std::optional<DWORD> reportedLength;  // GetLength answers this instead
  bool lengthFails = false;             // GetLength raises a hardIO error
  int failingRead = 0;                  // the n-th Read (1: the first) raises a hardIO error
  int failingWrite = 0;                 // the n-th Write raises `writeCause`
  int writeCause = CFileException::diskFull;

  int reads = 0;
  int writes = 0;
  Bytes written;
  // The exception objects raised, so that a test can see the same one arrive.
  CFileException* raised = nullptr;

  DWORD GetLength() const override {
    if (lengthFails) throw new CFileException(CFileException::hardIO, 5, "scripted.bmp", CFileException::reading);
    return reportedLength ? *reportedLength : DWORD(content_.size());
  }
  UINT Read(void* buffer, UINT count) override {
    if (++reads == failingRead) {
      raised = new CFileException(CFileException::hardIO, 5, "scripted.bmp", CFileException::reading);
      throw raised;
    }
    const std::size_t n = std::min<std::size_t>(count, content_.size() - position_);
    if (n) std::memcpy(buffer, content_.data() + position_, n);
    position_ += n;
    return UINT(n);
  }
  void Write(const void* buffer, UINT count) override {
    if (++writes == failingWrite) {
      raised = new CFileException(writeCause, 28, "scripted.bmp", CFileException::writing);
      throw raised;
    }
    const auto* p = static_cast<const BYTE*>(buffer);
    written.insert(written.end(), p, p + count);
  }

 private:
  Bytes content_;
  std::size_t position_ = 0;
};

// A real file, opened for reading, that is cut to `newLength` bytes on the disk
// right after its length was queried: what another program truncating the
// file at the wrong moment does.
class ShrinkingFile : public CFile {
 public:
  ShrinkingFile(const std::string& path, off_t newLength)
      : CFile(path.c_str(), CFile::modeRead | CFile::shareDenyNone), path_(path), newLength_(newLength) {}

  DWORD GetLength() const override {
    const DWORD length = CFile::GetLength();
    if (::truncate(path_.c_str(), newLength_) != 0) throw new CFileException(CFileException::hardIO, errno);
    return length;
  }

 private:
  std::string path_;
  off_t newLength_;
};
