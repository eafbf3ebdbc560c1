/*
 * Parses "host:port" lines into entries, and answers which port a host has and which server a type
 * change selects.
 */
#include "general/server_list.h"

#include <QFile>

#include "platform/service_hosts.h"
#include "platform/sjis_text.h"

TServerList TServerList::Parse(const QByteArray& sjisText) {
  QList<TServerEntry> entries;
  for (const QString& raw : sjis::Decode(sjisText).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    // colon <= 0 also skips a line with no host, such as ":8000"; "host:" keeps the host with port
    // 0.
    const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) continue;
    bool ok = false;
    const int port = line.mid(colon + 1).trimmed().toInt(&ok);
    entries.append({line.left(colon).trimmed(), ok ? port : 0});
  }
  return TServerList(entries);
}

TServerList TServerList::Load(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return Parse(file.readAll());
}

std::optional<int> TServerList::PortFor(const QString& host) const {
  // When a host is listed twice, the first entry wins.
  for (const TServerEntry& e : FEntries)
    if (e.host == host) return e.port;
  return std::nullopt;
}

TServerEntry TServerList::ForServerType(int type) const {
  // Any type other than 1 takes the relay host.
  TServerEntry chosen{type == 1 ? QStringLiteral("127.0.0.1") : QString::fromLatin1(hosts::kLadioRelayHost), 8000};
  if (const auto port = PortFor(chosen.host)) chosen.port = *port;
  return chosen;
}
