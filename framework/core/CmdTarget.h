// Message maps and command routing.
//
// A class that receives messages declares a message map: a static table of
// (message, notification code, command or control id) → handler, chained to its
// base class's table. A command travels along the routing chain (view →
// document → frame → application, see CFrameWnd::OnCmdMsg) and the first entry
// that matches message, code and id takes it. A command that no entry along the
// chain answers is reported unhandled, and the user interface shows it disabled.
#pragma once

#include "framework/core/Object.h"
#include "framework/core/String.h"

// ---- messages and notification codes -------------------------------------------
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_DROPFILES = 0x0233;

// Codes of WM_COMMAND routed through OnCmdMsg: 0 is a menu / toolbar /
// accelerator command, CN_UPDATE_COMMAND_UI asks for the enabled and checked
// state of one; control notifications carry their own code.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_SETFOCUS = 3;
constexpr int CBN_KILLFOCUS = 4;
constexpr int CBN_EDITCHANGE = 5;

class CCmdTarget;
class CCmdUI;
struct CREATESTRUCT;

// The handler shapes a map entry can hold.
enum class HandlerSignature {
  Void,       // void OnX()                  commands and notifications
  Range,      // void OnX(UINT nID)          a range of commands (ON_COMMAND_RANGE)
  UpdateUI,   // void OnUpdateX(CCmdUI*)     CN_UPDATE_COMMAND_UI
  Create,     // int OnCreate(CREATESTRUCT*) WM_CREATE
};

typedef void (CCmdTarget::*CmdHandler)();
typedef void (CCmdTarget::*CmdRangeHandler)(UINT);
typedef void (CCmdTarget::*CmdUIHandler)(CCmdUI*);
typedef int (CCmdTarget::*CreateHandler)(CREATESTRUCT*);

// One handler field per shape, so that every handler keeps its own type; the
// signature says which one is set.
struct MessageMapEntry {
  UINT nMessage;   // WM_COMMAND, WM_CREATE...; 0 ends the table
  int nCode;       // notification code (CN_COMMAND for commands)
  UINT nID;        // command or control id (0 for window messages)
  UINT nLastID;    // the last id of a range (== nID for one id)
  HandlerSignature signature;
  CmdHandler pfn;
  CmdRangeHandler pfnRange;
  CmdUIHandler pfnUpdate;
  CreateHandler pfnCreate;
};

struct MessageMap {
  const MessageMap* (*pfnGetBaseMap)();
  const MessageMapEntry* lpEntries;
};

// A command whose state the user interface asks for (menu item, toolbar
// button): handlers call Enable and SetCheck.
class CCmdUI {
 public:
  UINT m_nID = 0;
  BOOL m_bEnabled = TRUE;
  int m_nCheck = 0;
  BOOL m_bEnableChanged = FALSE;
  CString m_strText;
  BOOL m_bTextChanged = FALSE;

  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE) { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
  virtual void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }
  virtual void SetText(const char* lpszText) { m_strText = lpszText; m_bTextChanged = TRUE; }
};

// Passed as pExtra with CN_COMMAND to ask whether a handler exists without
// running it.
struct CmdHandlerQuery {
  BOOL bFound = FALSE;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  // Looks for an entry in this object's map chain. For CN_COMMAND runs the
  // handler (or, when pExtra is a CmdHandlerQuery, only reports one exists);
  // for CN_UPDATE_COMMAND_UI calls the update handler with pExtra as CCmdUI*.
  // TRUE when an entry took it. Routing classes override this to offer the
  // command to others as well.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra);

  // The state of a command along this target's chain: asks update handlers and
  // falls back to "enabled when some handler exists, else disabled".
  void UpdateCommandState(CCmdUI* pCmdUI);

 protected:
  static const MessageMap* GetThisMessageMap();
  virtual const MessageMap* GetMessageMap() const;
  // Finds the entry for (message, code, id) in this object's map chain.
  const MessageMapEntry* FindMessageEntry(UINT nMessage, int nCode, UINT nID) const;
  // Runs a found entry for a command-shaped message.
  static void CallHandler(CCmdTarget* pTarget, const MessageMapEntry* pEntry, UINT nID, void* pExtra);
};

// ---- map macros ------------------------------------------------------------
#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const MessageMap* GetThisMessageMap();    \
  const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
  const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const MessageMap* theClass::GetThisMessageMap() {                             \
    using ThisClass [[maybe_unused]] = theClass;                                \
    using TheBaseClass = baseClass;                                             \
    static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                            \
  {0, 0, 0, 0, HandlerSignature::Void, nullptr, nullptr, nullptr, nullptr}             \
  };                                                                                 \
  static const MessageMap messageMap = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
  return &messageMap;                                                                \
  }

#define ON_COMMAND(id, memberFxn)                                            \
  {WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), HandlerSignature::Void,       \
   static_cast<CmdHandler>(static_cast<void (ThisClass::*)()>(&ThisClass::memberFxn)), nullptr, nullptr, nullptr},

// The handler is told which command of the range came.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                              \
  {WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast), HandlerSignature::Range,  \
   nullptr, static_cast<CmdRangeHandler>(static_cast<void (ThisClass::*)(UINT)>(&ThisClass::memberFxn)), \
   nullptr, nullptr},

#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                       \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, UINT(id), UINT(id), HandlerSignature::UpdateUI, \
   nullptr, nullptr,                                                              \
   static_cast<CmdUIHandler>(static_cast<void (ThisClass::*)(CCmdUI*)>(&ThisClass::memberFxn)), nullptr},

#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                         \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, UINT(id), UINT(idLast), HandlerSignature::UpdateUI, \
   nullptr, nullptr,                                                              \
   static_cast<CmdUIHandler>(static_cast<void (ThisClass::*)(CCmdUI*)>(&ThisClass::memberFxn)), nullptr},

#define ON_CONTROL(code, id, memberFxn)                                      \
  {WM_COMMAND, int(code), UINT(id), UINT(id), HandlerSignature::Void,        \
   static_cast<CmdHandler>(static_cast<void (ThisClass::*)()>(&ThisClass::memberFxn)), nullptr, nullptr, nullptr},

#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)

#define ON_WM_CREATE()                                                       \
  {WM_CREATE, 0, 0, 0, HandlerSignature::Create, nullptr, nullptr, nullptr,  \
   static_cast<CreateHandler>(static_cast<int (ThisClass::*)(CREATESTRUCT*)>(&ThisClass::OnCreate))},
