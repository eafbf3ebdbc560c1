/*
 * Turns the machine serial into a 16-byte MD5 key, XORs each UTF-16 code unit of a token with a
 * mask taken from that key, and carries the result as little-endian byte pairs in Base64. Decrypt
 * undoes those steps in reverse order, and CryptTokenKey keeps one cipher for the whole run.
 */
#include "platform/token_cipher.h"

#include <QCryptographicHash>
#include <cstring>

#include "platform/machine_serial.h"

TTokenCipher::TTokenCipher(uint32_t serial) {
  // The serial is mixed with a constant and written as eight zero-padded upper-case hex digits,
  // then a fixed suffix is appended.
  const QString seed = QStringLiteral("%1").arg(serial ^ 0x6B21D4F3u, 8, 16, QLatin1Char('0')).toUpper() +
                       QStringLiteral(":Vozoza-Zozedur");
  const QByteArray digest = QCryptographicHash::hash(seed.toLatin1(), QCryptographicHash::Md5);
  std::memcpy(FDigest, digest.constData(), sizeof FDigest);
}

uint16_t TTokenCipher::Mask(qsizetype index) const {
  // Every other digest byte, cycling every eight code units, in both halves.
  const uint16_t k = FDigest[2 * (index % 8)];
  // Code units 0 and 8 both use digest byte 0, and unit 9 uses byte 2; multiplying by 257 turns a
  // byte of 0x3A into 0x3A3A.
  return static_cast<uint16_t>(k * 257);
}

QString TTokenCipher::Encrypt(const QString& text) const {
  QByteArray buffer;
  buffer.reserve(text.size() * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const uint16_t v = text[i].unicode() ^ Mask(i);
    buffer.append(static_cast<char>(v & 0xFF));
    buffer.append(static_cast<char>(v >> 8));
  }
  return QString::fromLatin1(buffer.toBase64());
}

QString TTokenCipher::Decrypt(const QString& text) const {
  const auto decoded =
      QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return {};
  const QByteArray& bytes = *decoded;
  QString out;
  out.reserve(bytes.size() / 2);
  // A trailing odd byte is dropped, and i / 2 is the index of the code unit, so the mask matches
  // the one Encrypt used.
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    const uint16_t v = uint8_t(bytes[i]) | (uint16_t(uint8_t(bytes[i + 1])) << 8);
    out.append(QChar(static_cast<char16_t>(v ^ Mask(i / 2))));
  }
  return out;
}

QString CryptTokenKey(const QString& text, bool decode) {
  // Built on the first call, so MachineSerial is read only once per run.
  static const TTokenCipher cipher(MachineSerial());
  return decode ? cipher.Decrypt(text) : cipher.Encrypt(text);
}
