/*
 * Translates accelerator entries into Qt key sequences in two steps: the virtual-key code becomes
 * a Qt key, then the entry's flags become modifiers. Keypad codes yield the same Qt keys as the
 * main block, so the keypad test adds the modifier that tells them apart. An entry that cannot be
 * translated ends as an empty sequence.
 */
#include "framework/qt/KeyMapping.h"

namespace {

struct KeyPair {
  WORD vk;
  Qt::Key key;
};

// The named keys. Letters, digits, function keys and the keypad are ranges
// (below); the punctuation keys are those of the US layout, which the codes
// name.
constexpr KeyPair kNamedKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},        {0x0D, Qt::Key_Return},
    {0x13, Qt::Key_Pause},     {0x14, Qt::Key_CapsLock},   {0x1B, Qt::Key_Escape},
    {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp},     {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},       {0x25, Qt::Key_Left},
    {0x26, Qt::Key_Up},        {0x27, Qt::Key_Right},      {0x28, Qt::Key_Down},
    {0x2C, Qt::Key_Print},     {0x2D, Qt::Key_Insert},     {0x2E, Qt::Key_Delete},
    {0x2F, Qt::Key_Help},      {0x90, Qt::Key_NumLock},    {0x91, Qt::Key_ScrollLock},
    {0xBA, Qt::Key_Semicolon}, {0xBB, Qt::Key_Equal},      {0xBC, Qt::Key_Comma},
    {0xBD, Qt::Key_Minus},     {0xBE, Qt::Key_Period},     {0xBF, Qt::Key_Slash},
    {0xC0, Qt::Key_QuoteLeft}, {0xDB, Qt::Key_BracketLeft}, {0xDC, Qt::Key_Backslash},
    {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
};

// The keypad's own keys: the same Qt keys as the main block, with the keypad
// modifier.
constexpr KeyPair kKeypadKeys[] = {
    {0x6A, Qt::Key_Asterisk}, {0x6B, Qt::Key_Plus},  {0x6D, Qt::Key_Minus},
    {0x6E, Qt::Key_Period},   {0x6F, Qt::Key_Slash},
};

constexpr WORD VK_NUMPAD0 = 0x60;
constexpr WORD VK_NUMPAD9 = 0x69;
constexpr WORD VK_F24 = 0x87;

// Must accept the same codes as the keypad branches of QtKeyForVirtualKey; a code known only there
// would lose its keypad modifier and look like the main-block key.
bool IsKeypad(WORD vk) {
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return true;
  for (const KeyPair& pair : kKeypadKeys)
    if (pair.vk == vk) return true;
  return false;
}

}  // namespace

Qt::Key QtKeyForVirtualKey(WORD vk) {
  // Digit and capital-letter codes equal their ASCII values, so an offset is enough. Lower-case
  // letters do not belong here: 'a' is 0x61, which lies in the keypad range.
  if (vk >= '0' && vk <= '9') return Qt::Key(Qt::Key_0 + (vk - '0'));
  if (vk >= 'A' && vk <= 'Z') return Qt::Key(Qt::Key_A + (vk - 'A'));
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key(Qt::Key_F1 + (vk - VK_F1));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key(Qt::Key_0 + (vk - VK_NUMPAD0));
  for (const KeyPair& pair : kKeypadKeys)
    if (pair.vk == vk) return pair.key;
  for (const KeyPair& pair : kNamedKeys)
    if (pair.vk == vk) return pair.key;
  return Qt::Key_unknown;
}

QKeySequence KeySequenceForAccelerator(const AcceleratorResource& entry) {
  // Without the virtual-key flag the value is a character, and looking it up would give a wrong
  // key: the character 'a' (0x61) would come out as keypad 1.
  if (!(entry.fVirt & FVIRTKEY)) return QKeySequence();
  const Qt::Key key = QtKeyForVirtualKey(entry.key);
  if (key == Qt::Key_unknown) return QKeySequence();
  Qt::KeyboardModifiers modifiers;
  if (entry.fVirt & FCONTROL) modifiers |= Qt::ControlModifier;
  if (entry.fVirt & FSHIFT) modifiers |= Qt::ShiftModifier;
  if (entry.fVirt & FALT) modifiers |= Qt::AltModifier;
  // For example, code 0x61 with FCONTROL gives Key_1 with the control and keypad modifiers, which
  // stays distinct from Ctrl+1 on the main block.
  if (IsKeypad(entry.key)) modifiers |= Qt::KeypadModifier;
  return QKeySequence(QKeyCombination(modifiers, key));
}
