#pragma once
// What the status area says of the servers of a broadcast that goes to
// several: one short line, and one line per server for its tooltip.

#include <QList>
#include <QString>

#include "app/server_set.h"

namespace server_summary {

// "サーバー 2/3 放送中"; empty without rows.
QString Line(const QList<TServerSet::TStatus>& rows);
// "1. 127.0.0.1:8000/live — 放送中 (1.2 MB)", one line per server; a server
// waiting to reconnect tells the seconds and why.
QString Details(const QList<TServerSet::TStatus>& rows);
// The phase in Japanese ("放送中", "接続中", "再接続まで 5 秒", "停止").
QString PhaseText(const TServerSet::TStatus& row);

}  // namespace server_summary
