#include "shell/VistrelView.h"

#include "document/VistrelDoc.h"
#include "framework/core/DC.h"
#include "framework/core/Diagnostics.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "toolkit/PackedDib.h"

IMPLEMENT_DYNCREATE(CVistrelView, CView)

BEGIN_MESSAGE_MAP(CVistrelView, CView)
END_MESSAGE_MAP()

CVistrelView::CVistrelView() = default;

CVistrelView::~CVistrelView() = default;

CVistrelDoc* CVistrelView::GetDocument() const {
  ASSERT_KINDOF(CVistrelDoc, m_pDocument);
  return static_cast<CVistrelDoc*>(m_pDocument);
}

void CVistrelView::OnDraw(CDC* pDC) {
  CVistrelDoc* pDoc = GetDocument();
  ASSERT_VALID(pDoc);

  // The reduction when there is one, else the picture as loaded; the view
  // borrows the block for this paint only.
  HPACKEDDIB hDib = pDoc->GetDisplayDib();
  if (hDib == nullptr) return;

  RECT rcDib;
  {
    ScopedGlobalLock lock(hDib);
    if (!lock) return;
    LPSTR lpDib = lock.As<char>();
    rcDib.left = 0;
    rcDib.top = 0;
    rcDib.right = LONG(PackedDibWidth(lpDib));
    rcDib.bottom = LONG(PackedDibHeight(lpDib));
  }

  // Source and destination of the same size: a one-to-one copy, clipped by the
  // device context to the area being repainted. No palette is selected.
  DrawPackedDib(pDC->GetSafeHdc(), &rcDib, hDib, &rcDib, nullptr);
}

BOOL CVistrelView::PreCreateWindow(CREATESTRUCT& cs) { return CView::PreCreateWindow(cs); }

#ifdef _DEBUG
void CVistrelView::AssertValid() const { CView::AssertValid(); }

void CVistrelView::Dump(CDumpContext& dc) const { CView::Dump(dc); }
#endif
