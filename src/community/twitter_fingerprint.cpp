/*
 * Computes and checks the fingerprint of an access pair: MD5 over a fixed prefix, the token and
 * the secret, each digest byte XORed with its mask byte, then Base64 without padding.
 */
#include "community/twitter_fingerprint.h"

#include <QCryptographicHash>

namespace {

constexpr char kPrefix[] = "TavirelTwt:";  // 11 characters, ending in ":"
constexpr unsigned char kMask[16] = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x68, 0x0F, 0xB4,
                                     0x3D, 0xE2, 0x76, 0x49, 0xA8, 0x1C, 0xF5, 0x83};
static_assert(sizeof(kPrefix) == 12);

}  // namespace

QString MakeTokenFingerPrint(const QString& token, const QString& secret) {
  const QByteArray text = QByteArray(kPrefix) + token.toLatin1() + ':' + secret.toLatin1();
  QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Md5);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<char>(static_cast<unsigned char>(digest[i]) ^ kMask[i]);
  // 16 bytes make 24 Base64 characters ending in "=="; dropping the padding leaves 22.
  return QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

bool FingerPrintMismatch(const QString& token, const QString& secret, const QString& stored) {
  // With no stored pair there is nothing to compare, so an account that was never linked never
  // reports a mismatch.
  if (token.isEmpty() || secret.isEmpty()) return false;
  return MakeTokenFingerPrint(token, secret) != stored;
}
