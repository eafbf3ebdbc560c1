#include "community/relay_list.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "community/server_and_port.h"

namespace relay_list {

QList<TJamObject> Parse(const QByteArray& body) {
  // Only ASCII fields are read; Latin-1 keeps every byte and never fails.
  static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\n|\r"));
  const QStringList lines = QString::fromLatin1(body).split(kLineBreak);
  QList<TJamObject> rows;
  const qsizetype headerEnd = lines.indexOf(QString());
  if (headerEnd < 0) return rows;
  for (qsizetype i = headerEnd + 1; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(QLatin1Char('\t'));
    if (fields.size() < 5) continue;
    if (!fields[0].contains(QLatin1Char(':'))) continue;
    const TServerAndPort address = TServerAndPort::Split(fields[0]);
    TJamObject row;
    row.Server = address.Server;
    row.Port = address.Port;
    row.Jam = DecimalOrZero(fields[1]);
    row.Programs = DecimalOrZero(fields[2]);
    row.Listeners = DecimalOrZero(fields[3]);
    row.Transfer = DecimalOrZero(fields[4]);
    rows.append(row);
  }
  return rows;
}

QString JamBar(qint32 jam) {
  // The figure runs to 100 (20 bars); a wild value from the server must not
  // make a bar of millions of characters.
  constexpr qint32 kMaxBars = 100;
  return jam >= 5 ? QString(std::min(jam / 5, kMaxBars), QLatin1Char('|')) : QString();
}

QList<TRelayChoice> WizardChoices(const QList<TJamObject>& relays) {
  QList<TRelayChoice> out;
  for (const TJamObject& relay : relays) {
    if (!Offered(relay)) continue;
    out.append({QStringLiteral("%1:%2 [Jam:%3]").arg(relay.Server).arg(relay.Port).arg(relay.Jam), relay});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TRelayChoice& a, const TRelayChoice& b) { return a.Relay.Jam < b.Relay.Jam; });
  return out;
}

}  // namespace relay_list
