// Documents, archives and document templates.
#pragma once

#include <vector>

#include "framework/core/CmdTarget.h"
#include "framework/core/String.h"

class CView;
class CFrameWnd;
class CDocTemplate;
class CFile;

// The store/load stream handed to Serialize. The program stores nothing through
// it; it only tells the direction.
class CArchive {
 public:
  enum Mode { store = 0, load = 1 };
  CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  CFile* GetFile() const { return m_pFile; }

 private:
  CFile* m_pFile;
  UINT m_nMode;
};

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument();
  ~CDocument() override;

  // ---- steps the framework calls; documents override them -----------------
  // Base: DeleteContents, clears the modified flag, TRUE.
  virtual BOOL OnNewDocument();
  // Base: opens the file (CFileException when it cannot: the framework
  // reports it), DeleteContents, then loads through Serialize.
  virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
  // Base: stores through Serialize into a new file beside the target, which
  // then replaces the target in one step; a failure is reported by name and
  // leaves the target as it was.
  virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
  // Base: nothing.
  virtual void DeleteContents();
  // Base: DeleteContents, then the frames of its views are destroyed, then
  // the document itself when the template made it.
  virtual void OnCloseDocument();
  virtual void Serialize(CArchive& ar);
  // The state of the Save and Save As commands; base: enabled.
  virtual BOOL CanSave() const { return TRUE; }

  // ---- views ----------------------------------------------------------------
  void AddView(CView* pView);
  void RemoveView(CView* pView);
  const std::vector<CView*>& GetViews() const { return m_viewList; }
  // Tells every view but pSender to update (the base view repaints all).
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

  // ---- title, path, modified flag ---------------------------------------------
  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCTSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  // Also sets the title to the file's name and, when bAddToMRU, adds the path
  // to the application's recent-file list.
  virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
  BOOL IsModified() const { return m_bModified; }
  void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  // Commands the base document answers: Save (ID_FILE_SAVE) and Save As
  // (ID_FILE_SAVE_AS) through DoSave; both disabled while CanSave() is FALSE.
  void OnFileSave();
  void OnFileSaveAs();
  void OnUpdateFileSave(CCmdUI* pCmdUI);
  // Asks for a path when lpszPathName is NULL (the file dialog, "Save As"),
  // then OnSaveDocument.
  virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);

  void AssertValid() const override;

 protected:
  CString m_strTitle;
  CString m_strPathName;
  BOOL m_bModified = FALSE;
  CDocTemplate* m_pDocTemplate = nullptr;
  std::vector<CView*> m_viewList;

 public:
  // Documents the template made delete themselves when closed.
  BOOL m_bAutoDelete = FALSE;

 protected:

  friend class CDocTemplate;
  DECLARE_MESSAGE_MAP()
};

// A document template ties a document class, a frame class and a view class
// to one resource number (menu, accelerators, icon and the document string).
class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  // Fields of the document string, by index ("\n"-separated).
  enum DocStringIndex {
    windowTitle = 0,
    docName,
    fileNewName,
    filterName,
    filterExt,
    regFileTypeId,
    regFileTypeName,
  };

  CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
               const CRuntimeClass* pViewClass);
  ~CDocTemplate() override;

  BOOL GetDocString(CString& rString, DocStringIndex index) const;
  UINT GetResourceID() const { return m_nIDResource; }

  // New (lpszPathName NULL) or Open (a path): creates the document, frame and
  // view on first use and reuses them afterwards. NULL on failure.
  virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
  virtual CDocument* GetDocument() const = 0;
  // Called when the document is closed.
  virtual void RemoveDocument(CDocument* pDoc) = 0;

 protected:
  CDocument* CreateNewDocument();
  CFrameWnd* CreateNewFrame(CDocument* pDoc);
  // The document's title for an untitled document ("Untitled").
  void SetDefaultTitle(CDocument* pDoc);
  // An untitled document without a path (New, or an Open that failed after the
  // contents were discarded).
  void MakeUntitled(CDocument* pDoc);
  void ConnectDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }
  static void DisconnectDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

  UINT m_nIDResource;
  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                     const CRuntimeClass* pViewClass);
  ~CSingleDocTemplate() override;

  CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  CDocument* GetDocument() const override { return m_pOnlyDoc; }
  void RemoveDocument(CDocument* pDoc) override;

 protected:
  CDocument* m_pOnlyDoc = nullptr;
};
