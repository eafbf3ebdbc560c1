#pragma once
// Listener counts read from a streaming server's own statistics pages.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct TListenerCounts {
  qint32 Current = 0;           // listeners now
  std::optional<qint32> Total;  // listeners since the source connected, when the server tells
  qint32 Peak = 0;              // most listeners at once
};

namespace listener_counts {

// A SHOUTcast server's "admin.cgi?mode=viewxml": for each of CURRENTLISTENERS,
// REPORTEDLISTENERS and PEAKLISTENERS the ten characters after the first
// opening tag, cut before the first "</" and read as a decimal number (0 when
// that is not a number, the tag is missing or no "</" lies within the ten
// characters). A count of nine or more digits thus reads as 0.
TListenerCounts FromShoutcastXml(const QByteArray& xml);

// Icecast 2's "/status-json.xsl": the source whose listen URL ends in `mount`.
// Nothing when the page is not JSON or has no such source. It gives no total.
std::optional<TListenerCounts> FromIcecastStatusJson(const QByteArray& json, const QString& mount);

// Icecast 2's "/admin/listclients?mount=..." (XML, open to the mount's own
// source credentials): the connection IDs of the listeners on `mount`. Nothing
// when the page is not that XML or has no such source.
std::optional<QList<qint64>> IcecastListenerIds(const QByteArray& xml, const QString& mount);

}  // namespace listener_counts
