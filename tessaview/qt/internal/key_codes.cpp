/*
 * Translates key, modifier, button and text values from Qt into the 16-bit codes that events
 * carry, and turns key codes and character codes back into Qt values. Both key directions work
 * alike: contiguous ranges are shifted by arithmetic first, then two constant tables are searched
 * from the top, so the order of the tests and of the table rows decides which match wins. The
 * functions keep no state between calls.
 */
#include "tessaview/qt/internal/key_codes.hpp"

#include <array>

namespace tessaview {
namespace {

// One row of a table that is read in both directions. The Qt side is an int because Qt numbers its
// special keys from 0x01000000 up, which 16 bits cannot hold.
struct KeyPair {
  int qtKey;
  int16_t code;
};

// Keys whose code is not their Qt key value. Letters, digits and function keys are ranges and are
// handled in virtualKeyCode. Punctuation is given for a US layout, the shifted symbol sharing the
// code of its key. The first entry for a code is the key that code turns back into.
constexpr std::array kNamedKeys{
    KeyPair{Qt::Key_Backspace, 8},
    KeyPair{Qt::Key_Tab, 9},
    KeyPair{Qt::Key_Backtab, 9},
    KeyPair{Qt::Key_Clear, 12},
    KeyPair{Qt::Key_Return, 13},
    KeyPair{Qt::Key_Enter, 13},
    KeyPair{Qt::Key_Shift, 16},
    KeyPair{Qt::Key_Control, 17},
    KeyPair{Qt::Key_Alt, 18},
    KeyPair{Qt::Key_Pause, 19},
    KeyPair{Qt::Key_CapsLock, 20},
    KeyPair{Qt::Key_Escape, 27},
    KeyPair{Qt::Key_Space, 32},
    KeyPair{Qt::Key_PageUp, 33},
    KeyPair{Qt::Key_PageDown, 34},
    KeyPair{Qt::Key_End, 35},
    KeyPair{Qt::Key_Home, 36},
    KeyPair{Qt::Key_Left, 37},
    KeyPair{Qt::Key_Up, 38},
    KeyPair{Qt::Key_Right, 39},
    KeyPair{Qt::Key_Down, 40},
    KeyPair{Qt::Key_Select, 41},
    KeyPair{Qt::Key_Printer, 42},
    KeyPair{Qt::Key_Execute, 43},
    KeyPair{Qt::Key_Print, 44},
    KeyPair{Qt::Key_Insert, 45},
    KeyPair{Qt::Key_Delete, 46},
    KeyPair{Qt::Key_Help, 47},
    KeyPair{Qt::Key_Meta, 91},
    KeyPair{Qt::Key_Menu, 93},
    KeyPair{Qt::Key_NumLock, 144},
    KeyPair{Qt::Key_ScrollLock, 145},
    KeyPair{Qt::Key_Semicolon, 186},
    KeyPair{Qt::Key_Colon, 186},
    KeyPair{Qt::Key_Equal, 187},
    KeyPair{Qt::Key_Plus, 187},
    KeyPair{Qt::Key_Comma, 188},
    KeyPair{Qt::Key_Less, 188},
    KeyPair{Qt::Key_Minus, 189},
    KeyPair{Qt::Key_Underscore, 189},
    KeyPair{Qt::Key_Period, 190},
    KeyPair{Qt::Key_Greater, 190},
    KeyPair{Qt::Key_Slash, 191},
    KeyPair{Qt::Key_Question, 191},
    KeyPair{Qt::Key_QuoteLeft, 192},
    KeyPair{Qt::Key_AsciiTilde, 192},
    KeyPair{Qt::Key_BracketLeft, 219},
    KeyPair{Qt::Key_BraceLeft, 219},
    KeyPair{Qt::Key_Backslash, 220},
    KeyPair{Qt::Key_Bar, 220},
    KeyPair{Qt::Key_BracketRight, 221},
    KeyPair{Qt::Key_BraceRight, 221},
    KeyPair{Qt::Key_Apostrophe, 222},
    KeyPair{Qt::Key_QuoteDbl, 222},
    // Shifted digits of a US layout arrive as their symbols.
    KeyPair{Qt::Key_Exclam, 49},
    KeyPair{Qt::Key_At, 50},
    KeyPair{Qt::Key_NumberSign, 51},
    KeyPair{Qt::Key_Dollar, 52},
    KeyPair{Qt::Key_Percent, 53},
    KeyPair{Qt::Key_AsciiCircum, 54},
    KeyPair{Qt::Key_Ampersand, 55},
    KeyPair{Qt::Key_Asterisk, 56},
    KeyPair{Qt::Key_ParenLeft, 57},
    KeyPair{Qt::Key_ParenRight, 48},
};

// Keypad keys other than the digits.
constexpr std::array kKeypadKeys{
    KeyPair{Qt::Key_Asterisk, 106}, KeyPair{Qt::Key_Plus, 107},  KeyPair{Qt::Key_Minus, 109},
    KeyPair{Qt::Key_Period, 110},   KeyPair{Qt::Key_Comma, 110}, KeyPair{Qt::Key_Slash, 111},
};

// Keypad digits take 96 to 105, the keypad table 106 to 111 and the function keys 112 to 135, so
// these ranges meet without overlapping.
constexpr int16_t kNumpad0 = 96;
constexpr int16_t kF1 = 112;
constexpr int kFunctionKeys = 24;

}  // namespace

int16_t virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  // The keypad flag is all that tells the two sets of digits apart: 5 in the main row stays 53, 5
  // on the keypad becomes 96 + 5 = 101.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
    return static_cast<int16_t>(keypad ? kNumpad0 + (qtKey - Qt::Key_0) : qtKey);
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<int16_t>(qtKey);
  if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys) {
    return static_cast<int16_t>(kF1 + (qtKey - Qt::Key_F1));
  }
  // Searched before the named keys because some symbols are in both tables: an asterisk is 106
  // from the keypad but 56 from the main keys. A keypad key without a row here, such as Enter or
  // an arrow, falls through to its ordinary code.
  if (keypad) {
    for (const KeyPair& pair : kKeypadKeys) {
      if (pair.qtKey == qtKey) return pair.code;
    }
  }
  for (const KeyPair& pair : kNamedKeys) {
    if (pair.qtKey == qtKey) return pair.code;
  }
  return 0;
}

QtKey qtKeyFromVirtualKeyCode(int16_t keyCode) {
  // The ranges must come before the named table, whose shifted symbols reuse the digit codes: 49
  // has to give the 1 key, not the exclamation mark.
  if (keyCode >= '0' && keyCode <= '9') return {Qt::Key_0 + (keyCode - '0'), false};
  if (keyCode >= 'A' && keyCode <= 'Z') return {keyCode, false};
  if (keyCode >= kNumpad0 && keyCode < kNumpad0 + 10)
    return {Qt::Key_0 + (keyCode - kNumpad0), true};
  if (keyCode >= kF1 && keyCode < kF1 + kFunctionKeys) return {Qt::Key_F1 + (keyCode - kF1), false};
  // Code 110 has two rows here, and the first makes it the period. No code of this table occurs in
  // the named one.
  for (const KeyPair& pair : kKeypadKeys) {
    if (pair.code == keyCode) return {pair.qtKey, true};
  }
  for (const KeyPair& pair : kNamedKeys) {
    if (pair.code == keyCode) return {pair.qtKey, false};
  }
  return {};
}

// The bits add up, so Ctrl with Alt gives 2 + 4 = 6. Other modifiers, the keypad flag among them,
// leave the mask unchanged.
int16_t shiftMask(Qt::KeyboardModifiers modifiers) {
  int16_t mask = 0;
  if (modifiers.testFlag(Qt::ShiftModifier)) mask |= 1;
  if (modifiers.testFlag(Qt::ControlModifier)) mask |= 2;
  if (modifiers.testFlag(Qt::AltModifier)) mask |= 4;
  return mask;
}

// Right is 2 and middle is 4, so left and middle held together give 5. Further buttons add no bit.
int16_t buttonMask(Qt::MouseButtons buttons) {
  int16_t mask = 0;
  if (buttons.testFlag(Qt::LeftButton)) mask |= 1;
  if (buttons.testFlag(Qt::RightButton)) mask |= 2;
  if (buttons.testFlag(Qt::MiddleButton)) mask |= 4;
  return mask;
}

int16_t keyAsciiOf(int qtKey, const QString& text) {
  if (text.isEmpty()) return 0;
  // Delete and Tab give a character on some platforms, but they are keys the list reports only
  // through KeyDown and KeyUp.
  if (qtKey == Qt::Key_Delete || qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab) return 0;
  const char16_t unit = text.at(0).unicode();
  // The delete character is dropped by its value too, whichever key produced it.
  if (unit == 0x7F) return 0;
  // Units above 0x7FFF wrap to negative numbers: 0xD55C becomes -10916, and the cast in
  // characterOfKeyAscii restores it.
  return static_cast<int16_t>(unit);
}

QChar characterOfKeyAscii(int16_t keyAscii) { return QChar(static_cast<char16_t>(keyAscii)); }

}  // namespace tessaview
