/*
 * Tests for TTokenCipher and the machine serial: a token survives Encrypt then Decrypt under the
 * same key, empty text stays empty, another key or damaged text does not give the token back, the
 * stored bytes show a mask that repeats every eight code units, and MachineSerialFromId folds a
 * hex id into 32 bits.
 */
#include "platform/token_cipher.h"

#include <gtest/gtest.h>

#include "platform/machine_serial.h"

namespace {

TEST(TokenCipher, RoundTripsOnTheSameMachine) {
  const TTokenCipher cipher(0x12345678);
  for (const QString& token : {QStringLiteral("1234567890-AbCdEfGhIjKlMnOpQrStUvWxYz"),
                               QStringLiteral("x"), QStringLiteral("トークン秘密🎙")}) {
    const QString stored = cipher.Encrypt(token);
    EXPECT_NE(stored, token);
    EXPECT_EQ(cipher.Decrypt(stored), token);
  }
  // The machine's own key, as the settings use it.
  EXPECT_EQ(CryptTokenKey(CryptTokenKey(QStringLiteral("secret"), false), true), QStringLiteral("secret"));
}

TEST(TokenCipher, EmptyTokenIsEmptyText) {
  EXPECT_EQ(TTokenCipher(1).Encrypt(QString()), QString());
  EXPECT_EQ(CryptTokenKey(QString(), false), QString());
  EXPECT_EQ(TTokenCipher(1).Decrypt(QString()), QString());
}

TEST(TokenCipher, OtherMachineOrDamagedTextGivesNoToken) {
  const QString stored = TTokenCipher(1).Encrypt(QStringLiteral("access-token"));
  EXPECT_NE(TTokenCipher(2).Decrypt(stored), QStringLiteral("access-token"));
  EXPECT_EQ(TTokenCipher(1).Decrypt(QStringLiteral("!!not base64!!")), QString());
  // A cut-off text decodes what is whole and nothing more.
  EXPECT_EQ(TTokenCipher(1).Decrypt(TTokenCipher(1).Encrypt(QStringLiteral("abc")).left(4)).size(), 1);
}

TEST(TokenCipher, MaskCyclesEveryEightCharacters) {
  const TTokenCipher cipher(7);
  const QByteArray a = QByteArray::fromBase64(cipher.Encrypt(QString(9, QLatin1Char('A'))).toLatin1());
  ASSERT_EQ(a.size(), 18);
  EXPECT_EQ(a.mid(0, 2), a.mid(16, 2));
  // 'A' has a zero high byte, so the test expects the second byte to be the key byte alone and the
  // first byte XORed with 'A' to give that same value.
  EXPECT_EQ(char(a[0] ^ 'A'), a[1]);  // the key byte goes into both halves of a code unit
}

TEST(MachineSerial, FoldsTheMachineId) {
  uint32_t serial = 0;
  ASSERT_TRUE(MachineSerialFromId(QStringLiteral("0000000100000002000000040000000f\n"), &serial));
  // The id splits into four 8-digit words: 0x1 ^ 0x2 ^ 0x4 ^ 0xF is 0x8, and the trailing newline
  // is accepted.
  EXPECT_EQ(serial, 0x1u ^ 0x2u ^ 0x4u ^ 0xFu);
  EXPECT_FALSE(MachineSerialFromId(QStringLiteral(""), &serial));
  EXPECT_FALSE(MachineSerialFromId(QStringLiteral("not hex at all"), &serial));
  EXPECT_EQ(MachineSerial(), MachineSerial());
}

}  // namespace
