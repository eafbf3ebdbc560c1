/*
 * Chooses between Shift_JIS and Latin-1 for tag text. FromDecoder first tries UTF-8, then sends
 * raw or Latin-1-only text on to FromEightBit, which tries a strict Shift_JIS decode only when
 * some byte is 0x80 or above.
 */
#include "audio/tag_text.h"

#include <QStringDecoder>
#include <algorithm>
#include <string>

#include "platform/sjis_text.h"

namespace tag_text {

QString FromEightBit(const QByteArray& bytes) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii)
    if (const auto text = sjis::DecodeStrict(bytes)) return *text;
  return QString::fromLatin1(bytes);
}

QString FromDecoder(const std::string& utf8) {
  const QByteArray bytes = QByteArray::fromStdString(utf8);
  // ID3v1 fields come through as the raw bytes of the file.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  // Invalid UTF-8 can only be raw 8-bit bytes.
  if (decoder.hasError()) return FromEightBit(bytes);
  const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
  // toLatin1 gives back one byte per character, so the bytes get their second look; "abc" comes
  // back unchanged through the ASCII path.
  return latin1 ? FromEightBit(text.toLatin1()) : text;
}

}  // namespace tag_text
