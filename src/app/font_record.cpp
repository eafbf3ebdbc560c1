/*
 * Turns a TFontRecord into upper-case hex text and back. ToText writes the fields little-endian in
 * declaration order, with the name as UTF-16 preceded by its byte length. FromText undoes this and
 * refuses any text whose characters, length or fields do not fit that layout.
 */
#include "app/font_record.h"

#include <QByteArray>
#include <cctype>

namespace {

// Lowest byte first: 0x00FF0000 is written as the bytes 00 00 FF 00.
void PutU32(QByteArray& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const QByteArray& in, qsizetype at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(in[at + i])) << (8 * i);
  return v;
}

}  // namespace

QString TFontRecord::ToText() const {
  QByteArray bytes;
  // The length counts bytes, two per UTF-16 unit, so the name "Arial" stores 10.
  PutU32(bytes, static_cast<uint32_t>(name.size() * 2));
  for (QChar c : name) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  bytes.append(static_cast<char>(charset));
  PutU32(bytes, color);
  PutU32(bytes, static_cast<uint32_t>(height));
  bytes.append(static_cast<char>(pitch));
  PutU32(bytes, static_cast<uint32_t>(size));
  bytes.append(static_cast<char>(style));
  // toHex gives lower-case digits; toUpper makes the text match the stored upper-case form.
  return QString::fromLatin1(bytes.toHex().toUpper());
}

std::optional<TFontRecord> TFontRecord::FromText(const QString& text) {
  const QByteArray hex = text.trimmed().toLatin1();
  if (hex.isEmpty() || hex.size() % 2 != 0) return std::nullopt;
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  const QByteArray bytes = QByteArray::fromHex(hex);
  // The 15 bytes after the name: charset, colour, height, pitch, size and style.
  constexpr qsizetype kFixedTail = 1 + 4 + 4 + 1 + 4 + 1;
  if (bytes.size() < 4 + kFixedTail) return std::nullopt;
  const uint32_t nameBytes = GetU32(bytes, 0);
  // The declared name length must cover exactly the bytes between the length field and the tail,
  // so extra or missing bytes are refused; a five-character name needs 4 + 10 + 15 = 29 bytes.
  if (nameBytes % 2 != 0 || qsizetype(nameBytes) != bytes.size() - 4 - kFixedTail) return std::nullopt;

  TFontRecord r;
  r.name.clear();
  for (qsizetype i = 0; i < qsizetype(nameBytes); i += 2)
    r.name.append(QChar(static_cast<char16_t>(uint8_t(bytes[4 + i]) | (uint8_t(bytes[5 + i]) << 8))));
  qsizetype at = 4 + nameBytes;
  r.charset = uint8_t(bytes[at]);
  r.color = GetU32(bytes, at + 1);
  r.height = static_cast<int32_t>(GetU32(bytes, at + 5));
  r.pitch = uint8_t(bytes[at + 9]);
  r.size = static_cast<int32_t>(GetU32(bytes, at + 10));
  r.style = uint8_t(bytes[at + 14]);
  // An empty name or a point size of zero or less is refused even when the layout itself is well
  // formed.
  if (r.name.isEmpty() || r.size <= 0) return std::nullopt;
  return r;
}
