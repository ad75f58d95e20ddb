// CView: the window that shows a document. It fills the frame's client area,
// repaints through OnDraw, and takes part in command routing before its document.
#pragma once

#include "framework/core/Window.h"

class CDocument;
class CDC;

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView();
  ~CView() override;  // leaves its document's view list

  CDocument* GetDocument() const { return m_pDocument; }

  // Draws the document; the device context covers the area to repaint,
  // erased to the window background.
  virtual void OnDraw(CDC* pDC) = 0;
  // Base: OnUpdate(NULL, 0, NULL).
  virtual void OnInitialUpdate();
  // Base: invalidates the whole client area.
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The view first, then its document.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
  // Paints through a device context over hdc (what the backend's Paint brings).
  void PaintWith(HDC hdc, const RECT& rect);
  // WM_PAINT carries the device context in wParam and the rectangle in lParam.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int OnCreate(LPCREATESTRUCT lpcs) override;
  void OnSetFocus() override;
  void OnDestroy() override;
  void PostNcDestroy() override;
  std::unique_ptr<NativeWindow> CreateNative(NativeBackend& backend, const NativeCreateParams& params) override;

  // F6 / Shift+F6: one pane only, so nothing moves.
  void OnNextPaneCmd(UINT nID);

  CDocument* m_pDocument = nullptr;

  friend class CDocument;
  DECLARE_MESSAGE_MAP()
};
