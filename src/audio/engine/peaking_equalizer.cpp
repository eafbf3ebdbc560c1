/*
 * SetBand stores a band's fields and bumps FVersion. Process redesigns when the version has moved,
 * then runs the non-flat sections in band order. Redesign touches only coefficients, so each
 * band's history survives.
 */
#include "audio/engine/peaking_equalizer.h"

#include <cmath>


TPeakingEqualizer::TPeakingEqualizer() = default;

void TPeakingEqualizer::SetBand(int band, double centerHz, double bandwidth, double q, double gainDb) {
  if (band < 0 || band >= MaxBands) return;
  auto& s = FSettings[band];
  s.center.store(centerHz);
  s.bandwidth.store(bandwidth);
  s.q.store(q);
  s.gain.store(gainDb);
  s.used.store(true);
  // Bumped after the fields. A Redesign racing a SetBand may read mixed fields, but this later
  // bump makes the next block redesign again.
  FVersion.fetch_add(1, std::memory_order_release);
}

void TPeakingEqualizer::Redesign() {
  const double fs = 44100.0;
  FActiveCount = 0;
  for (int i = 0; i < MaxBands; ++i) {
    const auto& s = FSettings[i];
    auto& f = FBands[i];
    const double gain = s.gain.load();
    const double center = s.center.load();
    // Unused, 0 dB or out-of-range bands are flat and skipped.
    if (!s.used.load() || gain == 0.0 || center <= 0.0 || center >= fs / 2) continue;
    // Example: +6 dB gives A = 10^0.15 ≈ 1.413.
    const double A = std::pow(10.0, gain / 40.0);
    const double w0 = 2.0 * M_PI * center / fs;
    const double q = s.q.load();
    const double alpha = q > 0.0 ? std::sin(w0) / (2.0 * q)
                                 : std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * s.bandwidth.load() * w0 /
                                                            std::sin(w0));
    // Dividing by a0 normalises the coefficients to the form the sections compute.
    const double a0 = 1.0 + alpha / A;
    f.b0 = (1.0 + alpha * A) / a0;
    f.b1 = -2.0 * std::cos(w0) / a0;
    f.b2 = (1.0 - alpha * A) / a0;
    f.a1 = f.b1;
    f.a2 = (1.0 - alpha / A) / a0;
    FActive[FActiveCount++] = &f;
  }
}

void TPeakingEqualizer::Process(int16_t* data, size_t frames) {
  const unsigned version = FVersion.load(std::memory_order_acquire);
  // FDesigned starts at ~0u, so the first block designs.
  if (version != FDesigned) {
    Redesign();
    FDesigned = version;
  }
  // The bands one after another over the block, each output rounded to 16
  // bits before the next band; the history carries across blocks.
  RunIIRSections(FActive.data(), FActiveCount, data, frames);
}
