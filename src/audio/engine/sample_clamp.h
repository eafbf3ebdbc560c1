#pragma once
// Converts a DSP value back to a 16-bit sample: nearest integer, clamped.
#include <cmath>
#include <cstdint>

inline int16_t ClampSample(double v) {
  if (!(v > -32768.0)) return -32768;
  if (v >= 32767.0) return 32767;
  return static_cast<int16_t>(std::lrint(v));
}
