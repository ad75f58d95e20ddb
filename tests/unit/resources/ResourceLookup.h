// Looking resources up in g_resourceTable by number, and reading the
// little-endian fields of the pictures built into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ResourceTypes.h"

namespace resource_lookup {

template <typename T>
const NumberedResource<T>* FindNumbered(const NumberedResource<T>* list, std::size_t count, UINT nID) {
  for (std::size_t i = 0; i < count; ++i)
    if (list[i].nID == nID) return &list[i];
  return nullptr;
}

inline const BinaryResource* FindBinary(const BinaryResource* list, std::size_t count, UINT nID) {
  for (std::size_t i = 0; i < count; ++i)
    if (list[i].nID == nID) return &list[i];
  return nullptr;
}

inline const char* FindString(UINT nID) {
  for (std::size_t i = 0; i < g_resourceTable.stringCount; ++i)
    if (g_resourceTable.strings[i].nID == nID) return g_resourceTable.strings[i].text;
  return nullptr;
}

// Bytes of one picture, with field readers that fail the test (return 0 and
// record it) instead of reading past the end.
class Bytes {
 public:
  Bytes(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  Bytes(const std::vector<BYTE>& v) : data_(v.data()), size_(v.size()) {}

  std::size_t size() const { return size_; }
  bool Has(std::size_t offset, std::size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  std::uint32_t Byte(std::size_t at) const { return Has(at, 1) ? data_[at] : 0; }
  std::uint32_t Word(std::size_t at) const {
    return Has(at, 2) ? std::uint32_t(data_[at]) | std::uint32_t(data_[at + 1]) << 8 : 0;
  }
  std::uint32_t Dword(std::size_t at) const { return Word(at) | Word(at + 2) << 16; }
  std::int32_t Long(std::size_t at) const { return std::int32_t(Dword(at)); }
  const BYTE* At(std::size_t at) const { return data_ + at; }

 private:
  const BYTE* data_;
  std::size_t size_;
};

}  // namespace resource_lookup
