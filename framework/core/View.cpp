/*
 * Ties a window to the document it shows. The creation parameters name the document, and the view
 * joins it in OnCreate. Commands are offered to the view's own handlers before the document's. An
 * update only marks the client area invalid; the drawing happens when WM_PAINT arrives and leads
 * to OnDraw.
 */
#include "framework/core/View.h"

#include "framework/core/DC.h"
#include "framework/core/Document.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Native.h"
#include "framework/core/StandardIds.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_COMMAND_RANGE(ID_NEXT_PANE, ID_PREV_PANE, OnNextPaneCmd)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
  // A view deleted without DestroyWindow does not pass through PostNcDestroy, so it leaves the
  // document here.
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

std::unique_ptr<NativeWindow> CView::CreateNative(NativeBackend& backend, const NativeCreateParams& params) {
  NativeWindow* parent = params.pParentWnd ? params.pParentWnd->GetNative() : nullptr;
  return backend.CreateView(this, parent, params);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CHILD;
  return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
  auto* pContext = static_cast<CCreateContext*>(lpcs ? lpcs->lpCreateParams : nullptr);
  if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr) pContext->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  CFrameWnd* frame = GetParentFrame();
  // The frame must not keep a pointer to a view that is going away. The parent link is still set
  // at this point, so the frame can be found.
  if (frame != nullptr && frame->GetActiveView() == this) frame->SetActiveView(nullptr);
}

void CView::PostNcDestroy() {
  // Views the framework made go with their window; leave the document first.
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
  CWnd::PostNcDestroy();
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra)) return TRUE;
  return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra);
}

void CView::OnSetFocus() {
  if (CFrameWnd* frame = GetParentFrame()) frame->SetActiveView(this);
}

void CView::PaintWith(HDC hdc, const RECT&) {
  // Cleared before drawing, so that an Invalidate made inside OnDraw still counts.
  m_bInvalid = FALSE;
  CDC dc(hdc);
  OnDraw(&dc);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    const auto* rect = reinterpret_cast<const RECT*>(lParam);
    RECT whole{};
    if (rect == nullptr) {
      GetClientRect(&whole);
      rect = &whole;
    }
    PaintWith(reinterpret_cast<HDC>(wParam), *rect);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CView::OnNextPaneCmd(UINT) {}
