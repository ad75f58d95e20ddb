// The image view: paints the document's current picture one to one at the top
// left of the client area. It takes no input of its own.
#pragma once

#include "framework/core/View.h"

class CVistrelDoc;

class CVistrelView : public CView {
  DECLARE_DYNCREATE(CVistrelView)

 protected:
  // Made by the document template from the runtime class.
  CVistrelView();

 public:
  ~CVistrelView() override;

  // The view's document; debug builds check that it is a CVistrelDoc.
  CVistrelDoc* GetDocument() const;

  void OnDraw(CDC* pDC) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

#ifdef _DEBUG
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;
#endif

 protected:
  DECLARE_MESSAGE_MAP()
};
