/*
 * Checks the translation of Qt keys, modifiers, mouse buttons and key text into small integer
 * codes, and of codes back into keys. One table of cases drives two of the tests: the first maps
 * each key to its code, the second maps each nonzero code to a key and then to a code again. The
 * remaining tests check the bit masks and the character codes against literal values.
 */
#include "tessaview/qt/internal/key_codes.hpp"

#include <gtest/gtest.h>

namespace tessaview {
namespace {

struct KeyCase {
  const char* name;
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  int16_t keyCode;
};

// The modifiers take part in the lookup: Qt::Key_7 gives 55 when plain but 103 with
// KeypadModifier. A shifted symbol gives the code of its digit, so Key_Exclam gives 49, the
// character code of 1.
const KeyCase kKeys[] = {
    {"letter as its capital", Qt::Key_A, Qt::NoModifier, 65},
    {"letter with shift", Qt::Key_Z, Qt::ShiftModifier, 90},
    {"digit as its own", Qt::Key_7, Qt::NoModifier, 55},
    {"keypad digit", Qt::Key_7, Qt::KeypadModifier, 103},
    {"F1", Qt::Key_F1, Qt::NoModifier, 112},
    {"F12", Qt::Key_F12, Qt::NoModifier, 123},
    {"left", Qt::Key_Left, Qt::NoModifier, 37},
    {"up", Qt::Key_Up, Qt::NoModifier, 38},
    {"right", Qt::Key_Right, Qt::NoModifier, 39},
    {"down", Qt::Key_Down, Qt::NoModifier, 40},
    {"home", Qt::Key_Home, Qt::NoModifier, 36},
    {"end", Qt::Key_End, Qt::NoModifier, 35},
    {"page up", Qt::Key_PageUp, Qt::NoModifier, 33},
    {"page down", Qt::Key_PageDown, Qt::NoModifier, 34},
    {"return", Qt::Key_Return, Qt::NoModifier, 13},
    {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, 13},
    {"escape", Qt::Key_Escape, Qt::NoModifier, 27},
    {"delete", Qt::Key_Delete, Qt::NoModifier, 46},
    {"insert", Qt::Key_Insert, Qt::NoModifier, 45},
    {"tab", Qt::Key_Tab, Qt::NoModifier, 9},
    {"backtab", Qt::Key_Backtab, Qt::ShiftModifier, 9},
    {"backspace", Qt::Key_Backspace, Qt::NoModifier, 8},
    {"space", Qt::Key_Space, Qt::NoModifier, 32},
    {"shift itself", Qt::Key_Shift, Qt::ShiftModifier, 16},
    {"shifted digit of a US layout", Qt::Key_Exclam, Qt::ShiftModifier, 49},
    {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, 107},
    {"a key with no code", Qt::Key_Kanji, Qt::NoModifier, 0},
};

TEST(QtKeyCodes, VirtualKeyCodeOfEachKey) {
  for (const KeyCase& key : kKeys) {
    EXPECT_EQ(virtualKeyCode(key.qtKey, key.modifiers), key.keyCode) << key.name;
  }
}

TEST(QtKeyCodes, EveryCodeTurnsBackIntoAKeyWithThatCode) {
  for (const KeyCase& key : kKeys) {
    // Zero stands for no code, so it has no key to return to; the check after the loop covers it.
    if (key.keyCode == 0) continue;
    const QtKey back = qtKeyFromVirtualKeyCode(key.keyCode);
    // The keypad flag has to go back in as a modifier: if 103 comes back as Qt::Key_7, it would
    // otherwise read as 55.
    const Qt::KeyboardModifiers modifiers = back.keypad ? Qt::KeypadModifier : Qt::NoModifier;
    // Codes are compared rather than keys because keys can share a code: Return and keypad Enter
    // are both 13, Tab and Backtab both 9.
    EXPECT_EQ(virtualKeyCode(back.key, modifiers), key.keyCode) << key.name;
  }
  EXPECT_EQ(qtKeyFromVirtualKeyCode(0).key, Qt::Key_unknown);
}

TEST(QtKeyCodes, ShiftMaskAndButtons) {
  EXPECT_EQ(shiftMask(Qt::NoModifier), 0);
  EXPECT_EQ(shiftMask(Qt::ShiftModifier), 1);
  EXPECT_EQ(shiftMask(Qt::ControlModifier), 2);
  EXPECT_EQ(shiftMask(Qt::AltModifier), 4);
  // The bits add up as 1 + 2 + 4, and the keypad modifier contributes none.
  EXPECT_EQ(
      shiftMask(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier), 7);
  EXPECT_EQ(buttonMask(Qt::LeftButton), 1);
  EXPECT_EQ(buttonMask(Qt::RightButton), 2);
  EXPECT_EQ(buttonMask(Qt::MiddleButton), 4);
  EXPECT_EQ(buttonMask(Qt::LeftButton | Qt::MiddleButton), 5);
  EXPECT_EQ(buttonMask(Qt::NoButton), 0);
}

TEST(QtKeyCodes, KeyAsciiIsTheCharacterOfTheKey) {
  // The text decides the case, not the key: Key_A gives 97 or 65.
  EXPECT_EQ(keyAsciiOf(Qt::Key_A, QStringLiteral("a")), 97);
  EXPECT_EQ(keyAsciiOf(Qt::Key_A, QStringLiteral("A")), 65);
  EXPECT_EQ(keyAsciiOf(Qt::Key_Return, QStringLiteral("\r")), 13);
  EXPECT_EQ(keyAsciiOf(Qt::Key_Escape, QStringLiteral("\x1b")), 27);
  EXPECT_EQ(keyAsciiOf(Qt::Key_Down, QString()), 0);
  // Delete and Tab give 0 even though their text is not empty.
  EXPECT_EQ(keyAsciiOf(Qt::Key_Delete, QStringLiteral("\x7f")), 0);
  EXPECT_EQ(keyAsciiOf(Qt::Key_Tab, QStringLiteral("\t")), 0);
  // Characters beyond 0x7FFF arrive as negative 16-bit values and turn back unchanged.
  const int16_t wide = keyAsciiOf(Qt::Key_unknown, QStringLiteral(u"\uFF76"));
  // 0xFF76 is 65398, which as a signed 16-bit value is 65398 - 65536 = -138.
  EXPECT_LT(wide, 0);
  EXPECT_EQ(characterOfKeyAscii(wide), QChar(u'\uFF76'));
}

}  // namespace
}  // namespace tessaview
