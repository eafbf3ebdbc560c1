#pragma once
// Hot keys as the program holds them (a Qt key combined with modifier bits)
// and as "sound.ini" stores them (a virtual-key code plus 0x2000 Shift,
// 0x4000 Ctrl, 0x8000 Alt), so that files written elsewhere keep their keys.

#include <cstdint>

class TPadHotKey {
 public:
  // 0 for a key that has no stored form.
  static uint16_t ToStored(int key);
  // 0 for a stored value that names no key we know.
  static int FromStored(uint16_t stored);
  // The default key of pad 1..10: Q, W, E, R, T, Y, U, I, O, P.
  static int DefaultKey(int pad);
};
