/*
 * Holds a document's path, title, modified flag and list of views, and carries it through new,
 * open, save and close. Opening and saving wrap a file in an archive and pass it to Serialize,
 * which does nothing in the base class; the modified flag is cleared only once that has finished
 * without an exception. Document and view point at each other, and AddView and RemoveView keep
 * both sides in step. Closing may delete the document, so a caller must not use it afterwards.
 */
#include "framework/core/Document.h"

#include <algorithm>
#include <filesystem>

#include "framework/core/App.h"
#include "framework/core/File.h"
#include "framework/core/FileReplacement.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/StandardIds.h"
#include "framework/core/View.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileSave)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
  // Views outliving their document must not reach back into it.
  for (CView* view : m_viewList) view->m_pDocument = nullptr;
  // Makes the template drop its pointer when the document is deleted without OnCloseDocument.
  if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName) {
  // An open failure raises CFileException; the framework reports it.
  CFile file(lpszPathName, CFile::modeRead | CFile::shareDenyWrite);
  // The old contents go only once the file is open; an exception from the CFile constructor leaves
  // them untouched.
  DeleteContents();
  CArchive ar(&file, CArchive::load);
  Serialize(ar);
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName) {
  if (lpszPathName == nullptr || *lpszPathName == '\0') return FALSE;
  // The store goes into a new file that replaces the target only once it is
  // complete: the user's file is never left half-written.
  try {
    ReplaceFileContent(lpszPathName, [this](CFile& file) {
      CArchive ar(&file, CArchive::store);
      Serialize(ar);
      return TRUE;
    });
  } catch (CException* e) {
    AfxMessageBox(e->GetErrorMessage(), MB_OK);
    e->Delete();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::DeleteContents() {}

void CDocument::OnCloseDocument() {
  // The contents first, then the frames showing the document (with them its
  // views), then the document itself.
  DeleteContents();
  // Frames are gathered before any is destroyed, because views that go with a frame may change
  // m_viewList during the loop. A frame holding two views is listed once.
  std::vector<CFrameWnd*> frames;
  for (CView* view : m_viewList) {
    CFrameWnd* frame = view->GetParentFrame();
    if (frame != nullptr && std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
  }
  BOOL bAutoDelete = m_bAutoDelete;
  // Code that reads the flag while the frames are destroyed must not delete the document, since
  // this function still uses it. The saved value is restored below and decides the final delete.
  m_bAutoDelete = FALSE;  // not while its frames go
  for (CFrameWnd* frame : frames) {
    if (IsLiveWindow(frame)) frame->DestroyWindow();
  }
  m_bAutoDelete = bAutoDelete;
  if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
  if (m_bAutoDelete) delete this;
}

void CDocument::Serialize(CArchive&) {}

// ---- views ---------------------------------------------------------------------------

void CDocument::AddView(CView* pView) {
  if (pView == nullptr || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) return;
  // A view belongs to one document at a time, so it leaves its former document's list before
  // joining this one.
  if (pView->m_pDocument != nullptr && pView->m_pDocument != this) pView->m_pDocument->RemoveView(pView);
  m_viewList.push_back(pView);
  pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  pView->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  std::vector<CView*> views = m_viewList;  // an update may not change the list, but be safe
  for (CView* view : views) {
    if (view != pSender && IsLiveWindow(view)) view->OnUpdate(pSender, lHint, pHint);
  }
}

// ---- title and path ---------------------------------------------------------------------

void CDocument::SetTitle(LPCTSTR lpszTitle) {
  m_strTitle = lpszTitle;
  std::vector<CFrameWnd*> frames;
  for (CView* view : m_viewList) {
    CFrameWnd* frame = view->GetParentFrame();
    if (frame != nullptr && std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
  }
  for (CFrameWnd* frame : frames) frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
  CString path(lpszPathName);
  if (!path.IsEmpty()) {
    // With /home/u as the current directory, "docs/../a.txt" becomes "/home/u/a.txt"; the last
    // slash is at 7, so the title is "a.txt". If the path cannot be made absolute, it is kept as
    // given. An empty path also empties the title, so a caller wanting another title sets it
    // afterwards.
    std::error_code error;
    auto absolute = std::filesystem::absolute(std::filesystem::path(path.str()), error);
    if (!error) path = absolute.lexically_normal().string();
  }
  m_strPathName = path;
  int slash = path.ReverseFind('/');
  SetTitle(slash < 0 ? path : path.Mid(slash + 1));
  if (bAddToMRU && !path.IsEmpty()) {
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
  }
}

// ---- Save and Save As ------------------------------------------------------------------------

void CDocument::OnFileSave() { DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString()); }

void CDocument::OnFileSaveAs() { DoSave(nullptr); }

void CDocument::OnUpdateFileSave(CCmdUI* pCmdUI) { pCmdUI->Enable(CanSave()); }

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
  if (!CanSave()) return FALSE;
  CString path(lpszPathName);
  // Save As, or Save on a document without a path, arrives here empty and prompts, proposing the
  // current path or else the title.
  if (path.IsEmpty()) {
    CWinApp* app = AfxGetApp();
    path = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    if (app == nullptr || !app->DoPromptFileName(path, "Save As", FALSE, m_pDocTemplate)) return FALSE;
  }
  if (!OnSaveDocument(path)) return FALSE;
  // The path changes only after a successful save. With bReplace FALSE the document keeps its
  // former path and title.
  if (bReplace) SetPathName(path);
  return TRUE;
}

void CDocument::AssertValid() const { CCmdTarget::AssertValid(); }
