/*
 * Designs a second-order low- or high-pass section from a cut-off given as a fraction of the
 * sample rate. It filters interleaved stereo 16-bit frames, keeping three frames of input and
 * output history per channel between calls. Ready must come before Processing. It primes the input
 * history with NaN, so Processing outputs silence until two real frames have arrived, which Warm
 * reports.
 */
#include "audio/iir_filter.h"

#include <cmath>
#include <limits>

#include "audio/sample_math.h"

TIIRFilter::TIIRFilter(TIIRFilterType type, double fc1, double fc2)
    : Ffc1(fc1), Ffc2(fc2), FFilterType(type) {}

void TIIRFilter::Ready() {
  // Ffc1 is a fraction of the sample rate, which tan pre-warps; for example, 0.25 gives k = 1.
  const double k = std::tan(M_PI * Ffc1);
  const double root2k = std::sqrt(2.0) * k;  // K / Q with Q = 1/sqrt(2)
  const double a0 = 1.0 + root2k + k * k;
  a[1] = (2.0 * k * k - 2.0) / a0;
  a[2] = (1.0 - root2k + k * k) / a0;
  // Only the low-pass branch stores a0 in a[0]. Processing reads just a[1] and a[2].
  if (FFilterType == TIIRFilterType::iftLPF) {
    a[0] = a0;
    b = {k * k / a0, 2.0 * k * k / a0, k * k / a0};
  } else {
    a[0] = 1.0;
    b = {1.0 / a0, -2.0 / a0, 1.0 / a0};
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto& h : inp) h = {nan, nan, nan};
  for (auto& h : oup) h = {0.0, 0.0, 0.0};
}

void TIIRFilter::Processing(int16_t* data, size_t frames) {
  const double b0 = b[0], b1 = b[1], b2 = b[2], a1 = a[1], a2 = a[2];
  for (size_t f = 0; f < frames; ++f) {
    for (int ch = 0; ch < 2; ++ch) {
      int16_t& sample = data[f * 2 + ch];
      auto& x = inp[ch];
      auto& y = oup[ch];
      x[2] = x[1];
      x[1] = x[0];
      x[0] = sample / 32768.0;
      // x[2] stays NaN for the first two frames after Ready. Those frames output 0 and leave the
      // output history at zero.
      if (std::isnan(x[2])) {
        sample = 0;
        continue;
      }
      // The section runner's order of operations (see audio/engine/iir_sections.h),
      // so that a cascade gives the same samples as its sections.
      double y0 = b2 * x[2];
      y0 = std::fma(b1, x[1], y0);
      y0 = std::fma(-a2, y[1], y0);
      y0 = std::fma(-a1, y[0], y0);
      y0 = std::fma(b0, x[0], y0);
      y[2] = y[1];
      y[1] = y[0];
      y[0] = y0;
      sample = RoundToSample(y0 * 32768.0);
    }
  }
}

// Once inp[ch][1] is a number, the next frame shifts it into x[2], so that frame is computed.
bool TIIRFilter::Warm() const { return !std::isnan(inp[0][1]) && !std::isnan(inp[1][1]); }
