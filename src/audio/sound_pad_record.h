#pragma once
// One pad's entry in "sound.ini" (section "Sound", keys "1".."10"): 132 bytes
// written as 264 upper-case hexadecimal digits. Bytes 0–1 hold the hot key
// (16-bit little-endian), 2–129 the file name (at most 63 UTF-16 code units,
// zero-terminated, zero-filled), 130 the level bar position, 131 zero.

#include <QString>
#include <cstdint>
#include <optional>

struct TSoundPadRecord {
  static constexpr int kBytes = 132;
  static constexpr int kNameUnits = 63;

  uint16_t HotKey = 0;
  QString FileName;
  int Level = 50;  // 0..100

  // The name is cut to 63 code units; the level is clamped to 0..100.
  QString ToHex() const;
  // Nothing for an empty value or one that is not 264 hexadecimal digits.
  static std::optional<TSoundPadRecord> FromHex(const QString& hex);
};
