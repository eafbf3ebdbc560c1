#pragma once
// Protection of the stored account tokens: a machine-bound XOR stream over the
// text's UTF-16 code units, carried as Base64. It keeps tokens from being read
// in plain text and from working when the settings are copied elsewhere; it is
// no cryptographic protection.

#include <QString>
#include <cstdint>

class TTokenCipher {
 public:
  // `serial`: the machine-bound number (MachineSerial()).
  explicit TTokenCipher(uint32_t serial);

  // An empty text encrypts to an empty text.
  QString Encrypt(const QString& text) const;
  // Text that is not Base64 gives an empty result; on another machine, garbage.
  QString Decrypt(const QString& text) const;

 private:
  uint16_t Mask(qsizetype index) const;
  uint8_t FDigest[16];
};

// Encrypts (decode false) or decrypts (decode true) with this machine's key.
QString CryptTokenKey(const QString& text, bool decode);
