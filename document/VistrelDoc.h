// CVistrelDoc: the application's one document. It owns the monochrome picture
// read from the user's file (the source) and, once the zoom box has been
// applied, its 8-bit grey reduction, and tells the view which of the two to paint.
//
// States: Empty (no picture), Loaded (the source alone), Reduced (the source and
// a reduction made from it). Every block is released by the document alone,
// and its field is cleared in the same step.
#pragma once

#include "framework/core/Document.h"
#include "toolkit/PackedDib.h"

class CVistrelDoc : public CDocument {
 protected:
  // Made by the document template from its runtime class.
  CVistrelDoc();
  DECLARE_DYNCREATE(CVistrelDoc)

 public:
  // Releases nothing: the framework calls DeleteContents before it destroys
  // the document.
  ~CVistrelDoc() override;

  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;

  // Releases the reduction, then the source, then the base's contents.
  void DeleteContents() override;
  BOOL OnNewDocument() override;
  // Reads the .bmp file at lpszPathName and keeps it when it is a two-colour
  // picture that can be shown; FALSE otherwise (the document is Empty then),
  // after a message box that says why.
  // File errors pass on to the caller as CFileException*.
  BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
  // Save As: writes the source picture as a .bmp file, replacing the file at
  // lpszPathName only once the new one is complete.
  BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
  // Save As while a picture is loaded; Save is always shown disabled, since the
  // document is never modified.
  BOOL CanSave() const override;

  // The reduction when there is one, else the source (NULL when Empty). The view
  // only borrows it for one paint.
  HPACKEDDIB GetDisplayDib() const { return m_hReducedDib ? m_hReducedDib : m_hSourceDib; }
  // Replaces the reduction with a new one for factor f (2.0 halves width and
  // height); factors below 1 or not a number change nothing.
  void ReduceImage(double f);

 protected:
  HPACKEDDIB m_hReducedDib;
  HPACKEDDIB m_hSourceDib;

  // The zoom box lost the focus: its percentage p becomes the factor 100 / p.
  void OnZoomBoxKillFocus();
  void OnUpdateFileSave(CCmdUI* pCmdUI);

  DECLARE_MESSAGE_MAP()
};
