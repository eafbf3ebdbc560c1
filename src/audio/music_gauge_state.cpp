/*
 * Holds a gauge's level as a raw value and converts it to a percentage of the range. It keeps the
 * highest percentage at or above the threshold until the hold counter expires, and maps
 * percentages to pixel rows.
 */
#include "audio/music_gauge_state.h"

#include <algorithm>
#include <cmath>

void TMusicGaugeState::SetProgress(int value) {
  FBeforeProgress = FProgress;
  FProgress = value;
  UpdatePeak();
}

double TMusicGaugeState::GetPercentDoneDouble() const {
  const double span = static_cast<double>(MaxValue) - MinValue;
  // With MinValue 0 and MaxValue 200, a progress of 150 gives 75; an empty range gives 0.
  if (span == 0.0) return 0.0;
  return (static_cast<double>(FProgress) - MinValue) / span * 100.0;
}

void TMusicGaugeState::UpdatePeak() {
  if (!PeakHold) return;
  const double percent = GetPercentDoneDouble();
  // An equal level also counts, so a steady level at the peak keeps renewing it and restarting its
  // hold.
  if (percent >= PeakThreshold && percent >= FPeak) {
    FPPTime = 0;
    FPeak = percent;
    ++FRenewals;
  }
}

bool TMusicGaugeState::Tick() {
  ++FPPTime;
  if (FPPTime >= PeakHoldTime && FPeak > 0.0) {
    FPeak = 0.0;
    FPPTime = 0;
    return true;
  }
  return false;
}

int TMusicGaugeState::Row(int h, double fromBottom) {
  // Clamping before rounding keeps the conversion to int in range; for example, h = 100 at 75 %
  // gives row 25.
  return static_cast<int>(std::nearbyint(std::clamp(h - fromBottom, -1.0e6, 1.0e6)));
}

int TMusicGaugeState::BarTopRow(int h) const {
  return Row(h, std::nearbyint(h * GetPercentDoneDouble() / 100.0));
}

int TMusicGaugeState::PeakRow(int h) const { return Row(h, FPeak / 100.0 * h); }
int TMusicGaugeState::ZoneABRow(int h) const { return Row(h, std::nearbyint(h * ZoneAB / 100.0)); }
int TMusicGaugeState::ZoneBCRow(int h) const { return Row(h, std::nearbyint(h * ZoneBC / 100.0)); }
