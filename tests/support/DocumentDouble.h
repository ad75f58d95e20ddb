// The document with its two fields in view, for the unit tests, the fuzz
// targets and the benchmarks alike. Header only and without GoogleTest, so
// that the fuzz and benchmark programs include it without linking the test
// support library.
#pragma once

#include "document/VistrelDoc.h"

// The framework calls DeleteContents before it destroys a document; so does
// this destructor.
class DocumentDouble : public CVistrelDoc {
 public:
  DocumentDouble() = default;
  ~DocumentDouble() override { DeleteContents(); }
  HPACKEDDIB Source() const { return m_hSourceDib; }
  HPACKEDDIB Reduced() const { return m_hReducedDib; }
  // Puts a block in place of the source, as if opened (the document owns it).
  void AdoptSource(HPACKEDDIB hDib) {
    DeleteContents();
    m_hSourceDib = hDib;
  }
  bool IsEmpty() const { return !m_hSourceDib && !m_hReducedDib; }
  bool IsLoaded() const { return m_hSourceDib && !m_hReducedDib; }
  bool IsReduced() const { return m_hSourceDib && m_hReducedDib; }
  using CVistrelDoc::OnZoomBoxKillFocus;
};
