#pragma once
// The main window's font as kept in the settings: a byte record written as
// upper-case hexadecimal, two digits per byte.
//   name length in bytes (32-bit LE) | name (UTF-16LE) | character set (1) |
//   colour (32-bit) | height (32-bit) | pitch (1) | point size (32-bit) |
//   style (1: bit 0 bold, 1 italic, 2 underline, 3 strike-out)

#include <QString>
#include <cstdint>
#include <optional>

struct TFontRecord {
  enum Style : uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

  QString name;
  uint8_t charset = 1;
  uint32_t color = 0;
  int32_t height = 0;
  uint8_t pitch = 0;
  int32_t size = 9;
  uint8_t style = 0;

  bool operator==(const TFontRecord&) const = default;

  QString ToText() const;
  // Empty text, bad hex or a record of the wrong length give nothing.
  static std::optional<TFontRecord> FromText(const QString& text);
};
