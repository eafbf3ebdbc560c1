/*
 * Derives the daily poster ID. PosterIDKey turns the last three IPv4 parts of the remote address,
 * with the month and day, into a digit key. MakePosterID crypts that key with DESCryptText under a
 * two-character salt made from the year, then drops the salt from the front of the result.
 */
#include "community/bbs_poster_id.h"

#include <QStringList>

#include "platform/des_crypt.h"

namespace {

// A part that is missing or is not a decimal integer counts as 0. So "::1", which has no dots,
// gives the number 0 and a key that starts with "0000".
long long AddressPart(const QStringList& parts, int index) {
  if (index >= parts.size()) return 0;
  bool ok = false;
  const int value = parts[index].toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

QByteArray PosterIDKey(const QString& remoteAddress, const QDate& date) {
  // An IPv4 address reaching a dual-stack socket reads "::ffff:a.b.c.d".
  QString address = remoteAddress;
  if (address.startsWith(QStringLiteral("::ffff:"), Qt::CaseInsensitive)) address = address.mid(7);
  const QStringList parts = address.split(QLatin1Char('.'));
  const long long number = AddressPart(parts, 1) + 2 * AddressPart(parts, 2) + 3 * AddressPart(parts, 3);
  return QStringLiteral("%1%2%3")
      .arg(number, 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .toLatin1();
}

QString MakePosterID(const QString& remoteAddress, const QDate& date) {
  const int year = date.year();
  QByteArray salt;
  salt.append(static_cast<char>(65 + year / 100));
  salt.append(static_cast<char>(65 + year % 100));
  return QString::fromLatin1(DESCryptText(PosterIDKey(remoteAddress, date), salt).mid(2));
}
