#pragma once
// The one rounding rule for gain arithmetic on 16-bit samples: nearest integer,
// ties to even (the default floating-point rounding mode), then clamped to the
// 16-bit range, never wrapped.

#include <cmath>
#include <cstdint>

inline int16_t RoundToSample(double v) {
  if (!(v > -32768.0)) return -32768;  // also catches NaN
  if (v >= 32767.0) return 32767;
  return static_cast<int16_t>(std::lrint(v));
}
