/*
 * Builds the listeners' address; the port is zero-padded to four digits, so 800 gives "0800".
 */
#include "app/listen_address.h"

QString TListenAddress::Format(int serverType, const QString& server, int port, const QString& mount) {
  const QString head = QStringLiteral("http://%1:%2/").arg(server).arg(port, 4, 10, QLatin1Char('0'));
  if (serverType == 1) return head;
  // Only one leading slash goes: "/live" gives "live.m3u".
  const QString path = mount.startsWith('/') ? mount.mid(1) : mount;
  return head + path + QStringLiteral(".m3u");
}
