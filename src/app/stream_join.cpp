#include "app/stream_join.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kCapture[] = "OggS";

uint64_t Granule(const QByteArray& page) {
  uint64_t g = 0;
  for (int i = 7; i >= 0; --i) g = (g << 8) | static_cast<uint8_t>(page[6 + i]);
  return g;
}

}  // namespace

qsizetype TStreamJoin::PageLength() const {
  const qsizetype have = FPending.size();
  const qsizetype known = std::min<qsizetype>(have, 4);
  if (std::memcmp(FPending.constData(), kCapture, known) != 0) return -1;
  if (have < 27) return 0;
  const int segments = static_cast<uint8_t>(FPending[26]);
  if (have < 27 + segments) return 0;
  qsizetype body = 0;
  for (int i = 0; i < segments; ++i) body += static_cast<uint8_t>(FPending[27 + i]);
  const qsizetype length = 27 + segments + body;
  return have < length ? 0 : length;
}

QList<TStreamJoin::TUnit> TStreamJoin::Feed(const QByteArray& bytes) {
  if (!FOgg) return bytes.isEmpty() ? QList<TUnit>() : QList<TUnit>{{bytes, false}};
  FPending += bytes;
  QList<TUnit> units;
  while (!FPending.isEmpty()) {
    const qsizetype length = PageLength();
    if (length == 0) break;
    if (length < 0) {
      // Not a page: up to the next capture pattern (or all but a possible
      // start of one) passes as it is.
      qsizetype next = FPending.indexOf(kCapture, 1);
      if (next < 0) next = std::max<qsizetype>(1, FPending.size() - 3);
      units.append({FPending.left(next), false});
      FPending.remove(0, next);
      continue;
    }
    TUnit unit{FPending.left(length), false};
    FPending.remove(0, length);
    if (!FHeadDone) {
      // Header pages carry granule position 0, or "none" (all ones) while a
      // header packet runs on into the next page; the first other one is audio.
      const uint64_t granule = Granule(unit.bytes);
      if (granule == 0 || granule == ~uint64_t{0}) unit.head = true;
      else FHeadDone = true;
    }
    units.append(std::move(unit));
  }
  return units;
}

void TStreamJoin::Keep(const TUnit& unit) {
  if (unit.head) FHead += unit.bytes;
}
