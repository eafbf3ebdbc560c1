/*
 * Converts a pad record to and from its hex text. ToHex packs the fields into a zero-filled
 * 132-byte buffer and returns Qt's hex in upper case; FromHex checks the length and the digits
 * before it unpacks.
 */
#include "audio/sound_pad_record.h"

#include <QByteArray>
#include <algorithm>
#include <cctype>

QString TSoundPadRecord::ToHex() const {
  QByteArray bytes(kBytes, '\0');
  bytes[0] = char(HotKey & 0xff);
  bytes[1] = char(HotKey >> 8);
  const QString name = FileName.left(kNameUnits);
  for (int i = 0; i < name.size(); ++i) {
    const char16_t unit = name.at(i).unicode();
    bytes[2 + i * 2] = char(unit & 0xff);
    bytes[3 + i * 2] = char(unit >> 8);
  }
  bytes[130] = char(std::clamp(Level, 0, 100));
  return QString::fromLatin1(bytes.toHex().toUpper());
}

std::optional<TSoundPadRecord> TSoundPadRecord::FromHex(const QString& hex) {
  // The length check comes first, so every byte read below falls within the 132 decoded bytes.
  if (hex.size() != kBytes * 2) return std::nullopt;
  for (const QChar c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7f) return std::nullopt;
  const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  auto byte = [&](int i) { return uint8_t(bytes[i]); };
  TSoundPadRecord r;
  r.HotKey = uint16_t(byte(0) | byte(1) << 8);
  // Reads name units up to the first zero; a 63-unit name stops at the zero pair in bytes 128–129.
  for (int i = 0; i < 64; ++i) {
    const char16_t unit = char16_t(byte(2 + i * 2) | byte(3 + i * 2) << 8);
    if (unit == 0) break;
    r.FileName += QChar(unit);
  }
  // A byte above 100 reads as 100, e.g. 0xC8 (200) gives 100.
  r.Level = std::min<int>(byte(130), 100);
  return r;
}
