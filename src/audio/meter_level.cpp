/*
 * Converts a peak magnitude to meter tenths of a decibel: 32768 gives 0, 3276.8 gives -200, and
 * zero gives -60000.
 */
#include "audio/meter_level.h"

#include <algorithm>
#include <cmath>

int MeterLevel(double magnitude) {
  const double v = 200.0 * std::log10(magnitude / 32768.0 + 1e-300);
  if (std::isnan(v)) return MeterLevel(0.0);  // negative input: treat as silence
  return static_cast<int>(std::clamp(std::nearbyint(v), -1.0e9, 1.0e9));
}
