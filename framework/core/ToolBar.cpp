#include "framework/core/ControlBar.h"

#include "framework/core/Native.h"
#include "framework/core/Resources.h"
#include "framework/core/StandardCommandNames.h"

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {

// A separator's width when the layout gives none.
constexpr int kDefaultSeparatorWidth = 8;
// The stored form: version, image width, image height, item count, then the ids.
constexpr std::size_t kToolBarHeaderWords = 4;
constexpr WORD kToolBarVersion = 1;
// A button is its image plus a 7-pixel frame each way (16 x 15 gives 23 x 22).
constexpr LONG kButtonFrame = 7;

// What the desktop gets for an item: separators carry no tooltip, buttons the
// text after "\n" of their command's string, and that text or the standard
// command's name as the name a screen reader says.
NativeToolBarButton ToNativeButton(UINT nID, UINT nStyle, int iImage) {
  CString tip;
  if ((nStyle & TBBS_SEPARATOR) == 0 && LoadResourceString(nID, tip)) {
    tip = ExtractSubString(tip, 1);
  } else {
    tip.Empty();
  }
  CString name = tip;
  if ((nStyle & TBBS_SEPARATOR) == 0 && name.IsEmpty()) name = StandardCommandName(nID);
  return NativeToolBarButton{nID, nStyle, iImage, tip, name};
}

}  // namespace

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

// The cast is unchecked, so an override of CreateNative must still return a NativeToolBar.
NativeToolBar* CToolBar::GetNativeToolBar() const { return static_cast<NativeToolBar*>(GetNative()); }

std::unique_ptr<NativeWindow> CToolBar::CreateNative(NativeBackend& backend, const NativeCreateParams& params) {
  NativeWindow* parent = params.pParentWnd ? params.pParentWnd->GetNative() : nullptr;
  return backend.CreateToolBar(this, parent, params);
}

void CToolBar::OnNativeCreated() {
  // Runs before WM_CREATE, so the native already has the bar style when OnCreate is called.
  if (NativeToolBar* native = GetNativeToolBar()) native->SetBarStyle(m_dwBarStyle);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateBar(pParentWnd, dwStyle, nID); }

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, const RECT&, UINT nID) {
  if (!CreateBar(pParentWnd, dwStyle, nID)) return FALSE;
  // The control style (TBSTYLE_*) is window style.
  if (dwCtrlStyle != 0) ModifyStyle(0, dwCtrlStyle);
  return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
  const NumberedResource<WORD>* resource = FindToolBarResource(nIDResource);
  // The length is tested before any word is read, because the header alone takes four.
  if (resource == nullptr || resource->data == nullptr || resource->count < kToolBarHeaderWords) {
    TRACE("LoadToolBar: no toolbar %u\n", nIDResource);
    return FALSE;
  }
  const WORD* words = resource->data;
  WORD version = words[0], width = words[1], height = words[2], count = words[3];
  // The subtraction cannot wrap, as the length is known to be at least four. With 10 words stored,
  // an item count of up to 6 passes.
  if (version != kToolBarVersion || width == 0 || height == 0 ||
      count > resource->count - kToolBarHeaderWords) {
    TRACE("LoadToolBar: toolbar %u is malformed\n", nIDResource);
    return FALSE;
  }
  std::vector<UINT> ids(words + kToolBarHeaderWords, words + kToolBarHeaderWords + count);
  // Image size and bitmap id must be set before SetButtons, which sends them to the native
  // together with the items.
  m_sizeImage = SIZE{width, height};
  m_nIDBitmap = nIDResource;
  return SetButtons(ids.data(), int(ids.size()));
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  // A null array is accepted with a count of zero, which empties the bar.
  if (nIDCount < 0 || (nIDCount > 0 && lpIDArray == nullptr)) return FALSE;
  m_buttons.clear();
  // Ids {100, 0, 101} become image 0, a separator 8 wide, and image 1. The iImage field therefore
  // holds a width for separators and an image index for buttons.
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    UINT id = lpIDArray[i];
    if (id == 0) {
      m_buttons.push_back(Button{0, TBBS_SEPARATOR, kDefaultSeparatorWidth});
    } else {
      // Separators take no image: the n-th button shows image n.
      m_buttons.push_back(Button{id, TBBS_BUTTON, image++});
    }
  }
  SendButtonsToNative();
  return TRUE;
}

void CToolBar::SendButtonsToNative() {
  NativeToolBar* native = GetNativeToolBar();
  // Without a native the list is still complete, and the lookups below work from it.
  if (native == nullptr) return;
  std::vector<NativeToolBarButton> buttons;
  buttons.reserve(m_buttons.size());
  for (const Button& b : m_buttons) buttons.push_back(ToNativeButton(b.nID, b.nStyle, b.iImage));
  const BinaryResource* bitmap = m_nIDBitmap ? FindBitmapResource(m_nIDBitmap) : nullptr;
  native->SetButtons(buttons, bitmap ? bitmap->data : nullptr, bitmap ? bitmap->size : 0, m_sizeImage);
}

UINT CToolBar::GetItemID(int nIndex) const {
  // Zero stands for an index out of range, and is also the id SetButtons gives to separators.
  if (nIndex < 0 || nIndex >= GetCount()) return 0;
  return m_buttons[std::size_t(nIndex)].nID;
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
  // The lowest index wins when an id occurs twice; looking for 0 finds the first item with no
  // command.
  for (int i = 0; i < GetCount(); ++i) {
    if (m_buttons[std::size_t(i)].nID == nIDFind) return i;
  }
  return -1;
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
  if (nIndex < 0 || nIndex >= GetCount()) {
    nID = 0;
    nStyle = 0;
    iImage = 0;
    return;
  }
  const Button& b = m_buttons[std::size_t(nIndex)];
  nID = b.nID;
  nStyle = b.nStyle;
  iImage = b.iImage;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
  if (nIndex < 0 || nIndex >= GetCount()) {
    TRACE("SetButtonInfo: no item %d\n", nIndex);
    return;
  }
  // GetItemRect adds this width to its running position, so a negative one would pull the later
  // items to the left.
  if ((nStyle & TBBS_SEPARATOR) && iImage < 0) iImage = 0;  // a width
  m_buttons[std::size_t(nIndex)] = Button{nID, nStyle, iImage};
  if (NativeToolBar* native = GetNativeToolBar()) native->SetButton(nIndex, ToNativeButton(nID, nStyle, iImage));
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  *lpRect = RECT{0, 0, 0, 0};
  if (nIndex < 0 || nIndex >= GetCount()) return;
  if (NativeToolBar* native = GetNativeToolBar()) {
    // A local rectangle is filled first, so a refusal by the native leaves the caller with the
    // zero rectangle.
    RECT rect{};
    if (native->GetItemRect(nIndex, rect)) *lpRect = rect;
    return;
  }
  // Without a desktop: one row from the left edge, buttons of image size plus
  // their frame, separators as wide as their width.
  LONG height = m_sizeImage.cy + kButtonFrame;
  LONG x = 0;
  // With 16 x 15 images, the second button in button, separator, button starts at 23 + 8 = 31 and
  // ends at 54, in a row 22 high.
  for (int i = 0; i <= nIndex; ++i) {
    const Button& b = m_buttons[std::size_t(i)];
    LONG width = (b.nStyle & TBBS_SEPARATOR) ? LONG(b.iImage) : m_sizeImage.cx + kButtonFrame;
    if (i == nIndex) *lpRect = RECT{x, 0, x + width, height};
    x += width;
  }
}

void CToolBar::SetBarStyle(DWORD dwStyle) {
  CControlBar::SetBarStyle(dwStyle);
  if (NativeToolBar* native = GetNativeToolBar()) native->SetBarStyle(dwStyle);
}
