/*
 * Converts between Qt key codes with modifiers and a 16-bit stored hot key. The low byte holds the
 * key, and bits 0x2000, 0x4000 and 0x8000 mark Shift, Control and Alt. Keys other than the table
 * entries, letters, digits and F1 to F24 store 0, and any other modifier is dropped.
 */
#include "audio/pad_hot_key.h"

#include <Qt>
#include <array>
#include <utility>

namespace {
constexpr uint16_t kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;

// Keys other than letters and digits (which share their codes).
constexpr std::array<std::pair<int, uint16_t>, 28> kKeys{{
    {Qt::Key_Backspace, 0x08},   {Qt::Key_Tab, 0x09},       {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},       {Qt::Key_Pause, 0x13},     {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},       {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},         {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},          {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},
    {Qt::Key_Insert, 0x2D},      {Qt::Key_Delete, 0x2E},    {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Equal, 0xBB},       {Qt::Key_Comma, 0xBC},     {Qt::Key_Minus, 0xBD},
    {Qt::Key_Period, 0xBE},      {Qt::Key_Slash, 0xBF},     {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},
}};
}  // namespace

uint16_t TPadHotKey::ToStored(int key) {
  // Modifier bits are masked off first so the key alone is looked up; for example, Ctrl+Shift+F2
  // stores 0x71 | 0x2000 | 0x4000 = 0x6071.
  const int code = key & ~int(Qt::KeyboardModifierMask);
  uint16_t vk = 0;
  if ((code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9))
    vk = uint16_t(code);
  else if (code >= Qt::Key_F1 && code <= Qt::Key_F24)
    vk = uint16_t(0x70 + code - Qt::Key_F1);
  else
    for (const auto& [qt, stored] : kKeys)
      if (qt == code) {
        vk = stored;
        break;
      }
  if (vk == 0) return 0;
  if (key & Qt::ShiftModifier) vk |= kShift;
  if (key & Qt::ControlModifier) vk |= kCtrl;
  if (key & Qt::AltModifier) vk |= kAlt;
  return vk;
}

int TPadHotKey::FromStored(uint16_t stored) {
  // Bits 8 to 12 are ignored; Return and Enter share 0x0D, which reads back as Key_Return, the
  // first of the two in the table.
  const uint16_t vk = stored & 0xff;
  int code = 0;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
    code = vk;
  else if (vk >= 0x70 && vk <= 0x87)
    code = Qt::Key_F1 + (vk - 0x70);
  else
    for (const auto& [qt, s] : kKeys)
      if (s == vk) {
        code = qt;
        break;
      }
  // A stored key that cannot be read back gives 0, with its modifiers dropped.
  if (code == 0) return 0;
  if (stored & kShift) code |= int(Qt::ShiftModifier);
  if (stored & kCtrl) code |= int(Qt::ControlModifier);
  if (stored & kAlt) code |= int(Qt::AltModifier);
  return code;
}

// Pads 1 to 10 default to the top letter row, so pad 3 gets E; any other pad number gets no key.
int TPadHotKey::DefaultKey(int pad) {
  static constexpr char kKeysQwerty[] = "QWERTYUIOP";
  return pad >= 1 && pad <= 10 ? int(kKeysQwerty[pad - 1]) : 0;
}
