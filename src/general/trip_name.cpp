/*
 * Builds the displayed DJ name: the text after the first "#" is a key, DES-crypted with a salt
 * taken from the key, and shown as "◆" followed by the last ten characters of the result.
 */
#include "general/trip_name.h"

#include "platform/des_crypt.h"
#include "platform/sjis_text.h"

namespace {

bool KeepsInSalt(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

}  // namespace

QString TripSalt(const QString& key) {
  // "H." pads short keys: "abc" gives "abcH." and salt "bc"; "a" gives "aH." and salt "H.".
  QString salt = (key + QStringLiteral("H.")).mid(1, 2);
  for (QChar& c : salt)
    if (!KeepsInSalt(c)) c = QLatin1Char('.');
  return salt;
}

QString BuildTripName(const QString& djName) {
  QString text = djName;
  text.replace(QStringLiteral("◆"), QStringLiteral("◇"));
  // "◆" is replaced before the split, so only the code gets a real "◆"; any later "#" belongs to
  // the key.
  const qsizetype hash = text.indexOf(QLatin1Char('#'));
  if (hash < 0) return text;
  const QString name = text.left(hash);
  const QString key = text.mid(hash + 1);
  const QByteArray code = DESCryptText(sjis::Encode(key), TripSalt(key).toLatin1());
  return name + QStringLiteral("◆") + QString::fromLatin1(code.right(10));
}
