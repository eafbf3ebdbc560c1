#pragma once
// Dead air on the master signal: the level stays below a threshold for a set
// time. Fed one peak reading at a time (the loudest sample since the last
// reading, in dBFS); it says when the silence has lasted the set time and
// when sound comes back after that. The start counts as silence already
// reported, so the first sound after start-up also reads as "sound returned".
//
// What to do about it (warn, stop, start) is chosen by the caller. Main
// thread; the clock is injected so tests can move time.

#include <cstdint>

#include "app/app_clock.h"

struct TSilenceSettings {
  double ThresholdDb = -50.0;  // below this the master counts as silent
  int Seconds = 30;            // how long before the silence counts
  bool Warn = true;            // status line
  bool StopBroadcast = false;
  bool StopRecording = false;  // end the save files, keep broadcasting
  bool StartOnSound = false;   // go on air when sound comes (back)
};

class TSilenceWatch {
 public:
  enum class TEvent { None, SilenceLasted, SoundReturned };

  // `clock` must outlive the watch; null: the system clock.
  explicit TSilenceWatch(const TAppClock* clock = nullptr);

  void SetThreshold(double db, int seconds);
  // One reading. SilenceLasted once per silent spell, when it reaches the
  // set time; SoundReturned at the first reading above the threshold after
  // that (or after the start).
  TEvent Feed(double peakDb);
  // Forget the current silence: it counts from now (a broadcast start).
  void Restart();

  bool SilenceReported() const { return FReported; }
  // How long the current silence has lasted (0 while there is sound).
  uint32_t SilentMs() const;

  // The peak of 16-bit samples in dBFS (-inf-safe: silence is -120).
  static double PeakDb(int peak);

 private:
  TAppClock FSystemClock;
  const TAppClock* FClock;
  double FThresholdDb = -50.0;
  uint32_t FLimitMs = 30000;
  bool FSilent = true;
  bool FReported = true;
  uint32_t FSilentSince = 0;
};
