#pragma once
// Converts a DSP value back to a 16-bit sample: nearest integer, clamped.
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline int16_t ClampSample(double v) {
  if (!(v > -32768.0)) return -32768;
  if (v >= 32767.0) return 32767;
#if defined(__SSE2__)
  return static_cast<int16_t>(_mm_cvtsd_si32(_mm_set_sd(v)));  // rounds as lrint, without the call
#else
  return static_cast<int16_t>(std::lrint(v));
#endif
}
