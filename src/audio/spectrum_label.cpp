/*
 * Label text for log10 Hz: 2.0 gives "100"; 4.3 gives 19953 Hz, which is 19.95 kHz, shown as
 * "20k".
 */
#include "audio/spectrum_label.h"

#include <cmath>

QString SpectrumAxisLabel(double log10Hz) {
  const double hz = std::pow(10.0, log10Hz);
  if (log10Hz < 3.0) return QString::number(static_cast<long long>(std::nearbyint(hz)));
  return QString::number(static_cast<long long>(std::nearbyint(hz / 1000.0))) + QStringLiteral("k");
}
