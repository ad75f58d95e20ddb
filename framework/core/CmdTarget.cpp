#include "framework/core/CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

// The root of every map chain: no entries, no base.
const MessageMap* CCmdTarget::GetThisMessageMap() {
  static const MessageMapEntry entries[] = {{0, 0, 0, 0, HandlerSignature::Void, nullptr, nullptr, nullptr, nullptr}};
  static const MessageMap messageMap = {nullptr, &entries[0]};
  return &messageMap;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT nMessage, int nCode, UINT nID) const {
  for (const MessageMap* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const MessageMapEntry* e = map->lpEntries; e->nMessage != 0; ++e) {
      if (e->nMessage == nMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) return e;
    }
  }
  return nullptr;
}

void CCmdTarget::CallHandler(CCmdTarget* pTarget, const MessageMapEntry* pEntry, UINT nID, void* pExtra) {
  switch (pEntry->signature) {
    case HandlerSignature::Void:
      if (pEntry->pfn) (pTarget->*pEntry->pfn)();
      break;
    case HandlerSignature::Range:
      if (pEntry->pfnRange) (pTarget->*pEntry->pfnRange)(nID);
      break;
    case HandlerSignature::UpdateUI:
      if (pEntry->pfnUpdate) (pTarget->*pEntry->pfnUpdate)(static_cast<CCmdUI*>(pExtra));
      break;
    case HandlerSignature::Create:
      // Window messages are not dispatched here (CWnd::WindowProc).
      break;
  }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra) {
  const MessageMapEntry* pEntry = FindMessageEntry(WM_COMMAND, nCode, nID);
  if (pEntry == nullptr) return FALSE;
  if (nCode == CN_UPDATE_COMMAND_UI) {
    if (pExtra == nullptr) return FALSE;  // nothing to tell the state to
    static_cast<CCmdUI*>(pExtra)->m_nID = nID;
    CallHandler(this, pEntry, nID, pExtra);
    return TRUE;
  }
  if (pExtra != nullptr) {  // only asked whether a handler exists
    static_cast<CmdHandlerQuery*>(pExtra)->bFound = TRUE;
    return TRUE;
  }
  CallHandler(this, pEntry, nID, nullptr);
  return TRUE;
}

void CCmdTarget::UpdateCommandState(CCmdUI* pCmdUI) {
  if (pCmdUI == nullptr) return;
  pCmdUI->m_bEnableChanged = FALSE;
  BOOL bUpdated = OnCmdMsg(pCmdUI->m_nID, CN_UPDATE_COMMAND_UI, pCmdUI);
  if (bUpdated && pCmdUI->m_bEnableChanged) return;
  // No update handler decided: a command is enabled when some handler along the
  // chain would take it, and disabled when nobody maps it.
  CmdHandlerQuery query;
  OnCmdMsg(pCmdUI->m_nID, CN_COMMAND, &query);
  pCmdUI->Enable(query.bFound);
}
