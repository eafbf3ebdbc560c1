/*
 * Builds the status-area texts for a broadcast sent to several servers: one count line and a
 * numbered per-server list for the tooltip. Both read the same status rows, and each row's phase
 * text comes from PhaseText.
 */
#include "app/server_summary.h"

#include <QLocale>
#include <QStringList>

namespace server_summary {

QString PhaseText(const TServerSet::TStatus& row) {
  if (row.phase == QLatin1String("on-air")) return QStringLiteral("放送中");
  if (row.phase == QLatin1String("connecting")) return QStringLiteral("接続中");
  // The countdown is printed as given, e.g. 5 gives "再接続まで 5 秒".
  if (row.phase == QLatin1String("reconnecting")) return QStringLiteral("再接続まで %1 秒").arg(row.countdown);
  // Any phase other than the three named ones, including an empty one, reads as stopped.
  return QStringLiteral("停止");
}

QString Line(const QList<TServerSet::TStatus>& rows) {
  // No rows gives an empty line rather than "0/0".
  if (rows.isEmpty()) return {};
  qsizetype onAir = 0;
  for (const auto& r : rows) onAir += r.phase == QLatin1String("on-air") ? 1 : 0;
  return QStringLiteral("サーバー %1/%2 放送中").arg(onAir).arg(rows.size());
}

QString Details(const QList<TServerSet::TStatus>& rows) {
  QStringList lines;
  // The C locale keeps the number format independent of the user's locale; with one decimal this
  // gives sizes such as "1.2 MB".
  const QLocale c = QLocale::c();
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    QString line = QStringLiteral("%1. %2 — %3 (%4)")
                       .arg(i + 1)
                       .arg(r.label, PhaseText(r), c.formattedDataSize(static_cast<qint64>(r.bytesSent), 1,
                                                                      QLocale::DataSizeTraditionalFormat));
    // A reason goes on its own indented line under its server.
    if (!r.reason.isEmpty()) line += QStringLiteral("\n    %1").arg(r.reason);
    lines << line;
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace server_summary
