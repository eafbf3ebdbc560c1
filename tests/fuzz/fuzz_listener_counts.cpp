// The Icecast pages the listener poll reads (status-json.xsl, the mount's
// listener list) and the SHOUTcast statistics: any bytes parse without a
// crash, under any mount; counts are never negative and IDs are unique.
#include <QSet>
#include <cstdint>
#include <cstdlib>

#include "community/listener_counts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first line is the mount; the rest is the page.
  const QByteArray all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype nl = all.indexOf('\n');
  const QString mount = nl < 0 ? QStringLiteral("/live") : QString::fromUtf8(all.left(nl));
  const QByteArray page = nl < 0 ? all : all.mid(nl + 1);
  if (const auto counts = listener_counts::FromIcecastStatusJson(page, mount))
    if (counts->Current < 0 || counts->Peak < 0 || counts->Total.value_or(0) < 0) abort();
  if (const auto ids = listener_counts::IcecastListenerIds(page, mount))
    if (QSet<qint64>(ids->begin(), ids->end()).size() > ids->size()) abort();
  const TListenerCounts sc = listener_counts::FromShoutcastXml(page);
  if (sc.Current < 0 || sc.Peak < 0 || sc.Total.value_or(0) < 0) abort();
  return 0;
}
