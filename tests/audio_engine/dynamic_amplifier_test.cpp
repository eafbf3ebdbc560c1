// The AGC's gain rider: a quiet signal is brought up to the target after the
// delay, a loud one is held at the target at once, pauses are not pumped up.
#include "audio/engine/dynamic_amplifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// 100 ms of a 1 kHz sine at `amplitude` (fraction of full scale), continuing
// the phase across calls.
std::vector<int16_t> Sine(double amplitude, int64_t& n) {
  std::vector<int16_t> b(4410 * 2);
  for (size_t f = 0; f < 4410; ++f, ++n) {
    const auto v = static_cast<int16_t>(std::lrint(amplitude * 32767 * std::sin(2 * std::numbers::pi * 1000 * n / 44100.0)));
    b[2 * f] = b[2 * f + 1] = v;
  }
  return b;
}

double Peak(const std::vector<int16_t>& b) {
  int p = 0;
  for (int16_t v : b) p = std::max(p, std::abs(static_cast<int>(v)));
  return p / 32768.0;
}

}  // namespace

TEST(DynamicAmplifier, BringsAQuietSignalUpAfterTheDelay) {
  TDynamicAmplifier agc;
  TDampParams p = agc.GetParameters();
  p.fTarget = 0.70710677f, p.fRate = 0.1f, p.fGain = 1.0f, p.fDelay = 1.0f;
  agc.SetParameters(p);
  int64_t n = 0;
  double peak = 0;
  for (int i = 0; i < 9; ++i) {  // within the delay: unchanged
    auto b = Sine(0.1, n);
    agc.Process(b.data(), 4410);
    peak = Peak(b);
  }
  EXPECT_NEAR(peak, 0.1, 0.002);
  double last = peak;
  bool rising = true;
  for (int i = 0; i < 150; ++i) {  // 15 s
    auto b = Sine(0.1, n);
    agc.Process(b.data(), 4410);
    peak = Peak(b);
    rising = rising && peak >= last - 1e-3;
    last = peak;
  }
  EXPECT_TRUE(rising);
  EXPECT_NEAR(peak, 0.7071, 0.01);
  EXPECT_NEAR(agc.CurrentGain(), 7.07, 0.1);
}

TEST(DynamicAmplifier, LoudBlocksAreHeldAtTheTargetAndPausesKeepTheGain) {
  TDynamicAmplifier agc;
  TDampParams p = agc.GetParameters();
  p.fTarget = 0.5f, p.fRate = 0.5f, p.fGain = 4.0f, p.fDelay = 0.2f;
  agc.SetParameters(p);
  int64_t n = 0;
  auto loud = Sine(0.9, n);
  agc.Process(loud.data(), 4410);
  EXPECT_LE(Peak(loud), 0.5 + 1e-4);  // gain fell at once; nothing clipped
  EXPECT_NEAR(agc.CurrentGain(), 0.5 / 0.9, 0.01);

  const double held = agc.CurrentGain();
  for (int i = 0; i < 30; ++i) {
    std::vector<int16_t> quiet(4410 * 2, 100);  // below fQuiet: a pause
    agc.Process(quiet.data(), 4410);
  }
  EXPECT_DOUBLE_EQ(agc.CurrentGain(), held);
  std::vector<int16_t> silence(4410 * 2, 0);
  agc.Process(silence.data(), 4410);
  for (int16_t v : silence) ASSERT_EQ(v, 0);
}
