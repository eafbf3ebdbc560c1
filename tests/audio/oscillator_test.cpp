// The test-tone generator: the six wave forms at their landmarks, the level
// rule with ties to even, the halved frequency of the shared sample counter
// and the counter running on across runs.
#include "audio/oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace {

std::vector<int16_t> Generate(TOscillator& o, size_t samples) {
  std::vector<int16_t> out(samples);
  o.Fill(out.data(), samples);
  return out;
}

}  // namespace

TEST(Oscillator, WaveFormsAtTheirLandmarks) {
  std::mt19937 rng(1);
  const double s45 = std::sin(std::numbers::pi / 4);
  struct Case {
    TWaveType type;
    double cycles, expected;
  };
  const Case cases[] = {
      {TWaveType::Sine, 0.25, 1.0},          {TWaveType::Sine, 0.5, 0.0},
      {TWaveType::Sine, 0.75, -1.0},         {TWaveType::Triangle, 0.25, 1.0},
      {TWaveType::Triangle, 0.125, 0.5},     {TWaveType::Triangle, 0.75, -1.0},
      {TWaveType::Square, 0.1, 1.0},         {TWaveType::Square, 0.6, -1.0},
      {TWaveType::Square, 0.0, 0.0},         {TWaveType::Square, 0.5, 0.0},
      {TWaveType::HalfRectified, 0.25, 0.0}, {TWaveType::HalfRectified, 0.0, -1.0},
      {TWaveType::HalfRectified, 0.125, s45 - 1.0},
      // Half circles: top at a quarter, sign opposite to the sine's.
      {TWaveType::Round, 0.25, -1.0},        {TWaveType::Round, 0.75, 1.0},
      {TWaveType::Round, 0.0, 0.0},          {TWaveType::Round, 0.5, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TOscillator::Signal(c.type, c.cycles, rng), c.expected, 1e-12)
        << static_cast<int>(c.type) << " at " << c.cycles;
  // Round wave: (2/π)·√(π²/4 − (π/2 − x)²) at x = π/4 for a quarter of π.
  const double a = std::numbers::pi / 4;
  EXPECT_NEAR(TOscillator::Signal(TWaveType::Round, 0.125, rng),
              -(2 / std::numbers::pi) * std::sqrt(std::numbers::pi * std::numbers::pi / 4 - a * a), 1e-12);
}

TEST(Oscillator, WhiteNoiseStaysOnItsGrid) {
  std::mt19937 rng(7);
  double lo = 1, hi = -1;
  for (int i = 0; i < 20000; ++i) {
    const double v = TOscillator::Signal(TWaveType::WhiteNoise, 0.3, rng);
    EXPECT_DOUBLE_EQ(std::round(v * 100000), v * 100000);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, -1.0);
  EXPECT_LE(hi, 0.99999);
  EXPECT_LT(lo, -0.99);  // it spans the range
  EXPECT_GT(hi, 0.99);
}

TEST(Oscillator, SquareAtLevel50IsPlusMinus16384TiesToEven) {
  TOscillator o;
  o.Setup(TWaveType::Square, 440);
  o.SetLevel(50, 100);
  const auto s = Generate(o, 44100 * 2);  // one second of both channels
  // Round(32767 × 0.5) = Round(16383.5) = 16384; exact zeros where sin x = 0,
  // which for 440 Hz (220 Hz on the sample counter) is every 2205th sample.
  std::set<int> values;
  int plus = 0, minus = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    values.insert(s[i]);
    if (i % 2205 == 0)
      EXPECT_EQ(s[i], 0) << i;
    else if (s[i] > 0)
      ++plus;
    else
      ++minus;
  }
  EXPECT_EQ(values, (std::set<int>{-16384, 0, 16384}));
  EXPECT_EQ(plus, minus);
  // The left channel (every other sample) changes sign 880 times a second: 440 Hz.
  int changes = 0, last = 0;
  for (size_t i = 0; i < s.size(); i += 2) {
    if (s[i] == 0) continue;
    if (last != 0 && (s[i] > 0) != (last > 0)) ++changes;
    last = s[i];
  }
  EXPECT_NEAR(changes, 880, 1);
}

TEST(Oscillator, LevelIsReadPerRequestAndTimeRunsOn) {
  TOscillator o;
  o.Setup(TWaveType::Sine, 441);
  o.SetLevel(100, 100);
  auto first = Generate(o, 400);
  EXPECT_EQ(o.WaveTime(), 400);
  const int16_t peakFull = *std::max_element(first.begin(), first.end());
  EXPECT_EQ(peakFull, 32767);  // 441 Hz: the counter hits the quarter phase exactly
  o.SetLevel(0, 100);
  for (int16_t v : Generate(o, 400)) EXPECT_EQ(v, 0);
  // A new run (switched off and on) continues the counter: the next value is
  // that of sample 800, not of sample 0.
  o.Setup(TWaveType::Sine, 441);
  o.SetLevel(100, 100);
  const auto next = Generate(o, 1);
  EXPECT_EQ(next[0], static_cast<int16_t>(std::lrint(std::sin(2 * std::numbers::pi * 220.5 * 800 / 44100) * 32767)));
  EXPECT_EQ(o.WaveTime(), 801);
}
