// CString: the framework's text, UTF-8 in a std::string.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "framework/win32/WinTypes.h"

// Lengths and positions count bytes, not characters, so a position taken from a character count is
// wrong for non-ASCII text. A null C string is treated as empty when constructing, assigning,
// appending or comparing.
class CString {
 public:
  CString() = default;
  CString(const char* psz) : m_str(psz ? psz : "") {}
  // Takes exactly nLength bytes, so p needs no terminating zero but must point to that many
  // readable bytes.
  CString(const char* p, int nLength) : m_str(p, p + nLength) {}
  CString(std::string s) : m_str(std::move(s)) {}

  int GetLength() const { return int(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  char GetAt(int i) const { return m_str[std::size_t(i)]; }

  // The pointer belongs to this object and holds only until the text is changed or the object
  // destroyed.
  operator const char*() const { return m_str.c_str(); }
  const char* GetString() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }

  CString& operator=(const char* psz) { m_str = psz ? psz : ""; return *this; }
  CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
  CString& operator+=(const char* psz) { if (psz) m_str += psz; return *this; }
  CString& operator+=(char c) { m_str += c; return *this; }
  friend CString operator+(CString a, const CString& b) { a += b; return a; }
  friend CString operator+(CString a, const char* b) { a += b; return a; }
  friend CString operator+(const char* a, const CString& b) { return CString(a) += b; }
  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }

  // A start past the end gives -1, and so does a negative one, which turns into a huge unsigned
  // position.
  int Find(char c, int nStart = 0) const {
    auto i = m_str.find(c, std::size_t(nStart));
    return i == std::string::npos ? -1 : int(i);
  }
  int ReverseFind(char c) const {
    auto i = m_str.rfind(c);
    return i == std::string::npos ? -1 : int(i);
  }
  CString Left(int n) const { return CString(m_str.substr(0, std::size_t(n < 0 ? 0 : n))); }
  // A negative start counts as 0 and a negative count as none, so that no
  // argument makes substr throw.
  CString Mid(int first) const {
    if (first < 0) first = 0;
    return first >= GetLength() ? CString() : CString(m_str.substr(std::size_t(first)));
  }
  CString Mid(int first, int n) const {
    if (first < 0) first = 0;
    if (n <= 0 || first >= GetLength()) return CString();
    return CString(m_str.substr(std::size_t(first), std::size_t(n)));
  }

  void Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
  }
  // Formats twice, first to measure and then to write; the first pass uses up its argument list,
  // hence the copy. No argument may point into this string's own text, which is overwritten before
  // the second pass reads it.
  void FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) { m_str.clear(); return; }
    // The extra byte holds the terminator that vsnprintf writes, and the resize drops it: "%d"
    // with 42 gives n = 2, a buffer of 3 bytes and a final length of 2.
    m_str.assign(std::size_t(n) + 1, '\0');
    std::vsnprintf(m_str.data(), m_str.size(), format, args);
    m_str.resize(std::size_t(n));
  }

 private:
  std::string m_str;
};
