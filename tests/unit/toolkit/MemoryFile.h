// A CFile over bytes in memory whose length query and reads can be made to
// misbehave, for the paths a real file rarely takes.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "framework/core/File.h"
#include "support/DibBuilder.h"

class MemoryFile : public CFile {
 public:
  explicit MemoryFile(Bytes content = {}) : content_(std::move(content)) {}

  // GetLength reports this instead of the true length.
  std::optional<DWORD> reportedLength;
  // The n-th call of Read / Write (1: the first) raises this exception object
  // instead; nullptr raises nothing.
  int failingRead = 0;
  int failingWrite = 0;
  CFileException* readError = nullptr;
  CFileException* writeError = nullptr;
  bool writeThrowsRuntimeError = false;  // the failing write raises std::runtime_error
  bool lengthThrows = false;

  int reads = 0;
  int writes = 0;
  Bytes written;

  DWORD GetLength() const override {
    if (lengthThrows) throw new CFileException(CFileException::hardIO, 5, "memory");
    return reportedLength ? *reportedLength : DWORD(content_.size());
  }
  UINT Read(void* buffer, UINT count) override {
    if (++reads == failingRead && readError) throw readError;
    const std::size_t n = std::min<std::size_t>(count, content_.size() - position_);
    if (n) std::memcpy(buffer, content_.data() + position_, n);
    position_ += n;
    return UINT(n);
  }
  void Write(const void* buffer, UINT count) override {
    if (++writes == failingWrite) {
      if (writeThrowsRuntimeError) throw std::runtime_error("not a file error");
      if (writeError) throw writeError;
    }
    const auto* p = static_cast<const BYTE*>(buffer);
    written.insert(written.end(), p, p + count);
  }

 private:
  Bytes content_;
  std::size_t position_ = 0;
};
