#pragma once

#include <QString>
#include <Qt>
#include <cstdint>

namespace tessaview {

// Internal; exported from a shared library only so that the tests reach these functions.

// The codes that the list view's key and mouse events carry, made from Qt's input.
//   KeyCode: the virtual key code of the key (letters as their capital's code, digits as their
//            own, F1 = 112, Enter 13, Escape 27, ...); 0 for a key that has none.
//   Shift:   the mask 1 Shift, 2 Ctrl, 4 Alt.
//   Button:  1 left, 2 right, 4 middle (a mask while moving with several held).
int16_t virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key of a virtual key code and whether it is a keypad key; Qt::Key_unknown when none.
struct QtKey {
  int key = Qt::Key_unknown;
  bool keypad = false;
};
QtKey qtKeyFromVirtualKeyCode(int16_t keyCode);

int16_t shiftMask(Qt::KeyboardModifiers modifiers);
int16_t buttonMask(Qt::MouseButtons buttons);

// The KeyAscii of a key's text: its first UTF-16 code unit, 0 when the key gives no character
// the list's KeyPress reports (no text, Delete, Tab).
int16_t keyAsciiOf(int qtKey, const QString& text);
// The character of a KeyAscii value (16-bit code units above 0x7FFF arrive negative).
QChar characterOfKeyAscii(int16_t keyAscii);

}  // namespace tessaview
