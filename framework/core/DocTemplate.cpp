#include "framework/core/App.h"
#include "framework/core/Document.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Resources.h"
#include "framework/core/View.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

namespace {

// The title of a document that has no file yet, when the document string
// names no root of its own.
constexpr const char* kUntitled = "Untitled";

}  // namespace

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {
  if (!LoadResourceString(nIDResource, m_strDocStrings)) {
    TRACE("CDocTemplate: no document string %u\n", nIDResource);
  }
}

CDocTemplate::~CDocTemplate() = default;

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
  rString.Empty();
  if (int(index) < 0) return FALSE;
  // Fields are "\n"-separated; a field beyond the last is absent, an empty
  // one is present and empty.
  int start = 0;
  for (int i = 0; i < int(index); ++i) {
    int next = m_strDocStrings.Find('\n', start);
    if (next < 0) return FALSE;
    start = next + 1;
  }
  if (m_strDocStrings.IsEmpty()) return FALSE;
  rString = ExtractSubString(m_strDocStrings, int(index));
  return TRUE;
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (m_pDocClass == nullptr) return nullptr;
  CObject* object = m_pDocClass->CreateObject();
  if (object == nullptr) return nullptr;
  if (!object->IsKindOf(RUNTIME_CLASS(CDocument))) {
    TRACE("CreateNewDocument: %s is not a document\n", m_pDocClass->m_lpszClassName);
    delete object;
    return nullptr;
  }
  auto* pDoc = static_cast<CDocument*>(object);
  pDoc->m_bAutoDelete = TRUE;
  ConnectDocument(pDoc);
  return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc) {
  if (m_pFrameClass == nullptr) return nullptr;
  CObject* object = m_pFrameClass->CreateObject();
  if (object == nullptr) return nullptr;
  if (!object->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    TRACE("CreateNewFrame: %s is not a frame\n", m_pFrameClass->m_lpszClassName);
    delete object;
    return nullptr;
  }
  auto* pFrame = static_cast<CFrameWnd*>(object);
  pFrame->m_bAutoDelete = TRUE;
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewDocTemplate = this;
  if (!pFrame->LoadFrame(m_nIDResource, FRAME_DEFAULT_STYLE, nullptr, &context)) {
    TRACE("Failed to create the frame window\n");
    return nullptr;  // the frame deleted itself
  }
  return pFrame;
}

void CDocTemplate::SetDefaultTitle(CDocument* pDoc) {
  CString title;
  if (!GetDocString(title, docName) || title.IsEmpty()) title = kUntitled;
  pDoc->SetTitle(title);
}

void CDocTemplate::MakeUntitled(CDocument* pDoc) {
  pDoc->SetPathName("", FALSE);
  SetDefaultTitle(pDoc);
}

// ---- the single-document template ------------------------------------------------------------

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  // Normally the document is closed with the main window; one still open
  // when the application goes is closed now, so its contents are released.
  if (m_pOnlyDoc != nullptr) m_pOnlyDoc->OnCloseDocument();
  if (m_pOnlyDoc != nullptr) DisconnectDocument(m_pOnlyDoc);
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  if (pDoc == nullptr || pDoc != m_pOnlyDoc) return;
  m_pOnlyDoc = nullptr;
  DisconnectDocument(pDoc);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* pDoc = m_pOnlyDoc;
  BOOL bDocCreated = FALSE;
  if (pDoc == nullptr) {
    pDoc = CreateNewDocument();
    if (pDoc == nullptr) {
      TRACE("Failed to create the document\n");
      return nullptr;
    }
    m_pOnlyDoc = pDoc;
    bDocCreated = TRUE;
  }

  // New and Open reuse the frame that shows the document.
  CFrameWnd* pFrame = nullptr;
  for (CView* view : pDoc->GetViews()) {
    if ((pFrame = view->GetParentFrame()) != nullptr) break;
  }
  BOOL bFrameCreated = FALSE;
  if (pFrame == nullptr) {
    pFrame = CreateNewFrame(pDoc);
    if (pFrame == nullptr) {
      if (bDocCreated) delete pDoc;  // leaves the template on the way
      return nullptr;
    }
    bFrameCreated = TRUE;
  }

  // Undoes what this call made when the document cannot be shown.
  auto abandon = [&]() {
    if (bFrameCreated) {
      CWinApp* app = AfxGetApp();
      if (app != nullptr && app->m_pMainWnd == pFrame) app->m_pMainWnd = nullptr;
      pFrame->DestroyWindow();
    }
    if (bDocCreated) {
      delete pDoc;
    } else {
      // The open discarded the contents first: what remains is an empty,
      // untitled document, and the view must show that.
      MakeUntitled(pDoc);
      pDoc->UpdateAllViews(nullptr);
    }
  };

  if (lpszPathName == nullptr) {
    MakeUntitled(pDoc);
    if (!pDoc->OnNewDocument()) {
      TRACE("CDocument::OnNewDocument returned FALSE\n");
      abandon();
      return nullptr;
    }
  } else {
    BOOL bOpened = FALSE;
    try {
      bOpened = pDoc->OnOpenDocument(lpszPathName);
    } catch (...) {
      abandon();
      throw;  // the caller reports it
    }
    if (!bOpened) {
      abandon();
      return nullptr;
    }
    pDoc->SetPathName(lpszPathName);
  }

  CWinApp* app = AfxGetApp();
  if (bFrameCreated && app != nullptr && app->m_pMainWnd == nullptr) app->m_pMainWnd = pFrame;
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
  return pDoc;
}
