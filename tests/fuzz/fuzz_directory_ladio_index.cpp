// The programme index as it comes off the wire: a content coding chosen by
// the first byte, then Shift_JIS records. Any bytes must inflate or fail
// cleanly and parse without a crash; a record found must match what was asked.
#include <cstdint>
#include <cstdlib>

#include "community/http_inflate.h"
#include "community/ladio_index.h"
#include "community/listener_counts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kCodings[] = {"", "gzip", "deflate", "identity"};
  const QByteArray coding = kCodings[data[0] % 4];
  const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const auto inflated = http_inflate::Decode(body, coding);
  const QList<TLadioRecord> records = ladio_index::Parse(inflated.value_or(body));
  for (const TLadioRecord& r : records) {
    if (r.IsEmpty()) abort();
    const QString srv = r.Value(QStringLiteral("srv"));
    const QString mnt = r.Value(QStringLiteral("MNT"));
    const int port = r.Value(QStringLiteral("prt")).toInt();
    const auto own = ladio_index::FindOwnProgram(records, srv, port, mnt);
    if (!own || own->Value(QStringLiteral("srv")) != srv || own->Value(QStringLiteral("mnt")) != mnt) abort();
  }
  listener_counts::FromIcecastStatusJson(body, QStringLiteral("/live"));
  listener_counts::IcecastListenerIds(body, QStringLiteral("/live"));
  return 0;
}
