/*
 * Splits a "host:port" relay address at its first colon and reads decimal fields leniently, so
 * that a malformed number becomes 0.
 */
#include "community/server_and_port.h"

TServerAndPort TServerAndPort::Split(const QString& text) {
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) return {};
  TServerAndPort out;
  out.Server = text.left(colon);
  const qsizetype second = text.indexOf(QLatin1Char(':'), colon + 1);
  // Anything after a second colon is dropped: "a:80:x" gives host "a" and port 80.
  out.Port = DecimalOrZero(text.mid(colon + 1, second < 0 ? -1 : second - colon - 1));
  return out;
}

qint32 DecimalOrZero(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? value : 0;
}
