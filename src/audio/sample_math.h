#pragma once
// The one rounding rule for gain arithmetic on 16-bit samples: nearest integer,
// ties to even (the default floating-point rounding mode), then clamped to the
// 16-bit range, never wrapped.

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline int16_t RoundToSample(double v) {
  if (!(v > -32768.0)) return -32768;  // also catches NaN
  if (v >= 32767.0) return 32767;
#if defined(__SSE2__)
  // The processor's conversion rounds as lrint does (the current mode, nearest
  // by default) without a call into the maths library.
  return static_cast<int16_t>(_mm_cvtsd_si32(_mm_set_sd(v)));
#else
  return static_cast<int16_t>(std::lrint(v));
#endif
}
