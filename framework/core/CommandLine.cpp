#include "framework/core/App.h"

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL) {
  // The program has no switches of its own; the first name is the file.
  if (bFlag || pszParam == nullptr || *pszParam == '\0') return;
  if (m_strFileName.IsEmpty()) {
    m_strFileName = pszParam;
    m_nShellCommand = FileOpen;
  }
}
