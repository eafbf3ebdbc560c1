#include "encode/recording_split.h"

#include <algorithm>

TRecordingSplit::TRecordingSplit(TMode mode, int minutes, std::function<QDateTime()> now)
    : FMode(mode), FMinutes(std::clamp(minutes, 1, kMaxMinutes)), FNow(std::move(now)) {
  if (!FNow) FNow = [] { return QDateTime::currentDateTime(); };
}

TRecordingSplit::TMode TRecordingSplit::ModeFromInt(int value) {
  return value == 1 ? TMode::EveryMinutes : value == 2 ? TMode::FullHour : TMode::Off;
}

uint64_t TRecordingSplit::PartBytes() const {
  switch (FMode) {
    case TMode::Off: return 0;
    case TMode::EveryMinutes: return static_cast<uint64_t>(FMinutes) * 60 * kBytesPerSecond;
    case TMode::FullHour: {
      const QTime t = FNow().time();
      int64_t msToHour = 3600000 - (static_cast<int64_t>(t.minute()) * 60000 + t.second() * 1000 + t.msec());
      // The sound clock and the wall clock drift apart a little: a cut that
      // lands just before the hour must not leave a part of a moment.
      if (msToHour < 1000) msToHour += 3600000;
      return static_cast<uint64_t>(msToHour) * 441 / 10 * 4;  // whole frames
    }
  }
  return 0;
}

QString TRecordingSplit::PartPath(const QString& base, int part) {
  return QStringLiteral("%1-%2.wav").arg(base).arg(part, 4, 10, QLatin1Char('0'));
}
