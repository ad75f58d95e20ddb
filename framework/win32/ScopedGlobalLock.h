// A lock on a global memory block that ends with the scope it was taken in:
// GlobalLock in the constructor, the matching GlobalUnlock in the destructor,
// on every way out of the scope, a return or an exception included.
//
//   ScopedGlobalLock lock(hDib);
//   if (!lock) return 0;                 // NULL, freed or unknown handle
//   LPSTR lpDib = lock.As<char>();
//
// A block is freed only after the lock on it has ended: free it after the
// scope that holds the lock, never inside it.
#pragma once

#include "framework/win32/GlobalMemory.h"

class ScopedGlobalLock {
 public:
  explicit ScopedGlobalLock(HGLOBAL hMem) : m_hMem(hMem), m_address(GlobalLock(hMem)) {}
  ~ScopedGlobalLock() {
    // A lock that gave no address took no count.
    if (m_address) GlobalUnlock(m_hMem);
  }
  ScopedGlobalLock(const ScopedGlobalLock&) = delete;
  ScopedGlobalLock& operator=(const ScopedGlobalLock&) = delete;

  // The block's first byte while the lock holds; NULL when the lock failed.
  LPVOID Address() const { return m_address; }
  template <typename T>
  T* As() const {
    return static_cast<T*>(m_address);
  }
  explicit operator bool() const { return m_address != nullptr; }

 private:
  HGLOBAL m_hMem;
  LPVOID m_address;
};
