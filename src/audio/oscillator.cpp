#include "audio/oscillator.h"

#include <cmath>
#include <numbers>

#include "audio/sample_math.h"

namespace {
constexpr double kPi = std::numbers::pi;

double SignOf(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }
}  // namespace

double TOscillator::Signal(TWaveType type, double cycles, std::mt19937& rng) {
  // The phase in [0, 1): sin x is exactly 0 at 0 and ½, which sin(π) in
  // floating point is not; the square wave's zero crossings depend on it.
  const double u = cycles - std::floor(cycles);
  const double x = 2.0 * kPi * u;
  const double s = (u == 0.0 || u == 0.5) ? 0.0 : std::sin(x);
  switch (type) {
    case TWaveType::Sine:
      return s;
    case TWaveType::Triangle:
      return std::asin(s) / (kPi / 2.0);
    case TWaveType::Square:
      return SignOf(s);
    case TWaveType::HalfRectified:
      return std::fabs(s) - 1.0;
    case TWaveType::Round: {
      const double a = std::asin(std::cos(x));
      return SignOf(-s) * (2.0 / kPi) * std::sqrt(std::max(0.0, kPi * kPi / 4.0 - a * a));
    }
    case TWaveType::WhiteNoise: {
      std::uniform_int_distribution<int> d(-100000, 99999);
      return d(rng) / 100000.0;
    }
  }
  return 0.0;
}

void TOscillator::Fill(int16_t* dst, size_t samples) {
  const int max = FLevelMax.load();
  const double v = max > 0 ? static_cast<double>(FLevelPos.load()) / max : 0.0;
  // f/2 × WaveTime/44100 cycles, reduced exactly while f/2 × WaveTime is an
  // integer (any whole or half frequency), so a long run keeps its precision.
  const double half = FHz / 2.0;
  int64_t n = FWaveTime.load();
  for (size_t i = 0; i < samples; ++i, ++n) {
    const double cycles = std::fmod(half * static_cast<double>(n), static_cast<double>(kRate)) / kRate;
    dst[i] = RoundToSample(Signal(FType, cycles, FRng) * 32767.0 * v);
  }
  FWaveTime.store(n);
}
