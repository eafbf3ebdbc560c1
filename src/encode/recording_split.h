#pragma once
// Where a recording of the master signal is cut into parts: after every N
// minutes of sound, or at each full hour of the clock. Parts are counted in
// sound (16-bit stereo 44.1 kHz), so a cut falls between two frames and no
// sample is lost or written twice; the clock only decides how long a part
// started now runs until the next full hour.
//
// PartBytes runs on the capture thread (at a cut) and the main thread (at
// the start); the clock is injected for tests.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class TRecordingSplit {
 public:
  enum class TMode { Off = 0, EveryMinutes = 1, FullHour = 2 };

  static constexpr uint64_t kBytesPerSecond = 176400;
  static constexpr int kMaxMinutes = 24 * 60;

  TRecordingSplit() = default;
  TRecordingSplit(TMode mode, int minutes, std::function<QDateTime()> now = {});

  TMode Mode() const { return FMode; }
  bool Active() const { return FMode != TMode::Off; }
  // The sound bytes of a part that starts now; 0 when parts never end.
  uint64_t PartBytes() const;
  // "<base>-0001.wav": four digits, so that the parts sort in order.
  static QString PartPath(const QString& base, int part);
  // The stored mode number as a mode (unknown numbers: off).
  static TMode ModeFromInt(int value);

 private:
  TMode FMode = TMode::Off;
  int FMinutes = 60;
  std::function<QDateTime()> FNow;
};
