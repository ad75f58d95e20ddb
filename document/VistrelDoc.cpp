#include "document/VistrelDoc.h"

#include <cstddef>

#include "document/DibAcceptance.h"
#include "document/DibProblemMessage.h"
#include "document/DibSave.h"
#include "document/GreyReduction.h"
#include "document/ReductionHint.h"
#include "document/ZoomText.h"
#include "framework/core/App.h"
#include "framework/core/ControlBar.h"
#include "framework/core/File.h"
#include "framework/core/FrameWnd.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "resources/resource.h"

IMPLEMENT_DYNCREATE(CVistrelDoc, CDocument)

BEGIN_MESSAGE_MAP(CVistrelDoc, CDocument)
  ON_CBN_KILLFOCUS(IDC_ZOOM_BOX, OnZoomBoxKillFocus)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
END_MESSAGE_MAP()

CVistrelDoc::CVistrelDoc() : m_hReducedDib(NULL), m_hSourceDib(NULL) {}

CVistrelDoc::~CVistrelDoc() {}

// ---- framework steps ---------------------------------------------------------------

BOOL CVistrelDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  return TRUE;
}

void CVistrelDoc::DeleteContents() {
  // The reduction is made from the source, so it goes first.
  if (m_hReducedDib) {
    GlobalFree(m_hReducedDib);
    m_hReducedDib = NULL;
  }
  if (m_hSourceDib) {
    GlobalFree(m_hSourceDib);
    m_hSourceDib = NULL;
  }
  HintLargestReduction(NULL);  // no picture: the pages kept for the last one go back
  CDocument::DeleteContents();
}

BOOL CVistrelDoc::OnOpenDocument(LPCTSTR lpszPathName) {
  DeleteContents();

  // Closed when this returns, on every path; an open or read error passes on
  // to the framework, which reports it.
  CFile file(lpszPathName, CFile::modeRead | CFile::shareDenyWrite);
  PackedDibFileProblem fileProblem;
  m_hSourceDib = ReadPackedDibFile(file, &fileProblem);
  const DibProblem problem = m_hSourceDib ? KeepMonochromeDib(&m_hSourceDib) : DibProblemOfFile(fileProblem);
  if (problem != DibProblem::None) {
    GlobalFree(m_hSourceDib);
    m_hSourceDib = NULL;
    AfxMessageBox(DibProblemMessage(problem, lpszPathName), DibProblemMessageStyle(problem), 0);
    return FALSE;
  }
  HintLargestReduction(m_hSourceDib);
  return TRUE;
}

BOOL CVistrelDoc::OnSaveDocument(LPCTSTR lpszPathName) {
  // The source as it is kept: a 12-byte-header file is written with the
  // equivalent 40-byte header, a top-down one bottom-up.
  CString error;
  if (!SavePackedDibReplacing(m_hSourceDib, lpszPathName, &error)) {
    AfxMessageBox(error, MB_OK | MB_ICONERROR, 0);
    return FALSE;
  }
  return TRUE;
}

BOOL CVistrelDoc::CanSave() const { return m_hSourceDib != NULL; }

void CVistrelDoc::OnUpdateFileSave(CCmdUI* pCmdUI) {
  // Nothing is ever changed, so there is nothing to save over the file itself.
  pCmdUI->Enable(FALSE);
}

void CVistrelDoc::Serialize(CArchive& ar) {
  // Nothing travels through the archive in either direction: the picture is
  // read in OnOpenDocument and written in OnSaveDocument. The direction is
  // asked all the same, as of every archive.
  static_cast<void>(ar.IsStoring());
}

// ---- the reduction -----------------------------------------------------------------

void CVistrelDoc::ReduceImage(double f) {
  if (!m_hSourceDib) return;
  if (!(f >= 1.0)) return;  // also false for NaN
  if (m_hReducedDib) {
    GlobalFree(m_hReducedDib);
    m_hReducedDib = NULL;
  }

  ScopedGlobalLock sourceLock(m_hSourceDib);
  if (!sourceLock) return;
  LPSTR lpSource = sourceLock.As<char>();
  // The open step keeps nothing else.
  ASSERT(ReadField<DWORD>(lpSource) == sizeof(BITMAPINFOHEADER));
  ASSERT(ReadField<WORD>(lpSource + offsetof(BITMAPINFOHEADER, biBitCount)) == 1);
  const LONG width = LONG(PackedDibWidth(lpSource));
  const LONG height = LONG(PackedDibHeight(lpSource));
  const DWORD stride = (DWORD(width) + 31) / 32 * 4;
  // The kept table's two entries follow the header, also for files that came
  // with a core header or 4 or 8 bits per pixel: white is whichever of them is
  // brighter, so a file that stores white as index 0 is not shown inverted.
  const WhitePixels white = WhitePixelsOf(reinterpret_cast<const BYTE*>(lpSource) + sizeof(BITMAPINFOHEADER));

  // A reduction whose sizes cannot be represented is taken like an
  // allocation that fails: the source stays displayed.
  GreyReductionLayout layout;
  if (!PlanGreyReduction(width, height, f, &layout)) return;
  // The block is zero-filled either way: by the memory layer, or row band by
  // row band by the build itself, just before it fills them (see
  // GreyReductionNeedsZeroedBlock), which is the faster where the rows stay in
  // the cache.
  const UINT zeroFill = GreyReductionNeedsZeroedBlock(layout) ? GMEM_ZEROINIT : 0;
  HPACKEDDIB hReduced = GlobalAlloc(GMEM_MOVEABLE | zeroFill, layout.blockBytes);
  if (!hReduced) return;
  bool built = false;
  {
    ScopedGlobalLock reducedLock(hReduced);
    if (reducedLock) {
      BuildGreyReduction(reinterpret_cast<const BYTE*>(lpSource),
                         reinterpret_cast<const BYTE*>(PackedDibBits(lpSource)), width, height, stride, f,
                         layout, reducedLock.As<BYTE>(), white);
      built = true;
    }
  }
  // Freed only once its lock has ended.
  if (!built) {
    GlobalFree(hReduced);
    return;
  }
  m_hReducedDib = hReduced;
}

// ---- the zoom request --------------------------------------------------------------

void CVistrelDoc::OnZoomBoxKillFocus() {
  // While the main window is being torn down any of these may be gone already.
  CWnd* pMainWnd = AfxGetMainWnd();
  if (!pMainWnd || !pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return;
  CControlBar* pToolBar = static_cast<CFrameWnd*>(pMainWnd)->GetControlBar(AFX_IDW_TOOLBAR);
  if (!pToolBar) return;
  CWnd* pZoomBox = pToolBar->GetDlgItem(IDC_ZOOM_BOX);
  if (!pZoomBox) return;

  CString text;
  pZoomBox->GetWindowText(text);
  const double percentage = ReadLeadingNumber(text);
  ReduceImage(100.0 / percentage);  // 0 gives +infinity: a reduction without pixels
  UpdateAllViews(NULL, 0, NULL);
}

// ---- diagnostics -------------------------------------------------------------------

void CVistrelDoc::AssertValid() const { CDocument::AssertValid(); }

void CVistrelDoc::Dump(CDumpContext& dc) const { CDocument::Dump(dc); }
