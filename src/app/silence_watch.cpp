/*
 * Tracks how long the master level stays under a threshold, reading the clock once per Feed call.
 * FSilent and FSilentSince mark the current silent spell, and FReported makes each spell report
 * SilenceLasted once and the sound after it report SoundReturned once.
 */
#include "app/silence_watch.h"

#include <algorithm>
#include <cmath>

TSilenceWatch::TSilenceWatch(const TAppClock* clock) : FClock(clock ? clock : &FSystemClock) {
  FSilentSince = FClock->TickMs();
}

void TSilenceWatch::SetThreshold(double db, int seconds) {
  FThresholdDb = db;
  // Seconds are clamped to 1..86400 before scaling, so the millisecond limit is at most 86,400,000
  // and fits uint32_t; 0 seconds becomes 1000 ms.
  FLimitMs = static_cast<uint32_t>(std::clamp(seconds, 1, 24 * 3600)) * 1000u;
}

double TSilenceWatch::PeakDb(int peak) {
  if (peak <= 0) return -120.0;
  // Example: peak 3277 gives 20*log10(0.1) = -20 dB; 32768 and above give 0 dB.
  return std::max(-120.0, 20.0 * std::log10(std::min(peak, 32768) / 32768.0));
}

TSilenceWatch::TEvent TSilenceWatch::Feed(double peakDb) {
  const uint32_t now = FClock->TickMs();
  if (peakDb >= FThresholdDb) {
    const bool returned = FReported;
    FSilent = false;
    FReported = false;
    return returned ? TEvent::SoundReturned : TEvent::None;
  }
  if (!FSilent) {
    FSilent = true;
    FSilentSince = now;
  }
  // Unsigned difference: right across the tick count's wrap.
  if (!FReported && now - FSilentSince >= FLimitMs) {
    FReported = true;
    return TEvent::SilenceLasted;
  }
  return TEvent::None;
}

void TSilenceWatch::Restart() {
  FSilentSince = FClock->TickMs();
  FReported = false;
}

uint32_t TSilenceWatch::SilentMs() const { return FSilent ? FClock->TickMs() - FSilentSince : 0; }
