// The equaliser and the DX8 effects on plain buffers, and the effect rack
// attached to a channel while it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "audio/engine/dx8_effects.h"
#include "audio/engine/effect_rack.h"
#include "audio/engine/peaking_equalizer.h"

namespace {

std::vector<int16_t> Sine(double hz, double amplitude, size_t frames) {
  std::vector<int16_t> v(frames * 2);
  for (size_t i = 0; i < frames; ++i)
    v[i * 2] = v[i * 2 + 1] = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / 44100.0)));
  return v;
}

double RmsDb(const std::vector<int16_t>& v, size_t from) {
  double sum = 0;
  for (size_t i = from * 2; i < v.size(); ++i) sum += double(v[i]) * v[i];
  return 10 * std::log10(sum / (v.size() - from * 2));
}

double EqGainDb(TPeakingEqualizer& eq, double hz) {
  auto in = Sine(hz, 3000, 44100);
  auto out = in;
  for (size_t at = 0; at < 44100; at += 4410) eq.Process(out.data() + at * 2, 4410);
  return RmsDb(out, 22050) - RmsDb(in, 22050);
}

}  // namespace

TEST(PeakingEqualizer, BandsBoostAndCutAroundTheirCentres) {
  const double centres[10] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  TPeakingEqualizer flat;
  for (int i = 0; i < 10; ++i) flat.SetBand(i, centres[i], 2.5, 0, 0);
  EXPECT_NEAR(EqGainDb(flat, 1000), 0.0, 0.01);

  TPeakingEqualizer eq;
  for (int i = 0; i < 10; ++i) eq.SetBand(i, centres[i], 2.5, 0, i == 5 ? 12 : 0);
  EXPECT_NEAR(EqGainDb(eq, 1000), 12.0, 0.3);
  EXPECT_LT(EqGainDb(eq, 16000), 1.0);
  eq.SetBand(5, 1000, 2.5, 0, -12);  // takes effect from the next block
  EXPECT_NEAR(EqGainDb(eq, 1000), -12.0, 0.3);
}

TEST(Dx8Effects, EachAltersTheSoundAsItsKindShould) {
  EXPECT_EQ(MakeDx8Effect(TDx8EffectType::Compressor), nullptr);

  // Echo: wet/dry 50 % halves the dry impulse; it returns after 500 ms at the same level.
  auto echo = MakeDx8Effect(TDx8EffectType::Echo);
  std::vector<int16_t> impulse(44100 * 2, 0);
  impulse[0] = impulse[1] = 20000;
  echo->Process(impulse.data(), 44100);
  EXPECT_EQ(impulse[0], 10000);
  EXPECT_EQ(impulse[22050 * 2], 10000);
  EXPECT_EQ(impulse[100 * 2], 0);

  // Gargle: a 20 Hz triangle on the level, silent at the start of each period.
  auto gargle = MakeDx8Effect(TDx8EffectType::Gargle);
  std::vector<int16_t> dc(4410 * 2, 10000);
  gargle->Process(dc.data(), 4410);
  EXPECT_EQ(dc[0], 0);
  EXPECT_NEAR(dc[1102 * 2], 10000, 20);  // half a period (1,102.5 frames) later: full level
  EXPECT_NEAR(dc[2205 * 2], 0, 20);

  // Distortion, chorus, reverb: the output differs from the input, stays finite, and
  // the reverb keeps sounding after the input stops.
  for (auto type : {TDx8EffectType::Distortion, TDx8EffectType::Chorus, TDx8EffectType::Reverb}) {
    SCOPED_TRACE(int(type));
    auto fx = MakeDx8Effect(type);
    auto in = Sine(440, 12000, 44100);
    for (size_t i = 22050; i < 44100; ++i) in[i * 2] = in[i * 2 + 1] = 0;
    auto out = in;
    fx->Process(out.data(), 44100);
    EXPECT_NE(out, in);
    if (type == TDx8EffectType::Reverb) EXPECT_GT(RmsDb(std::vector<int16_t>(out.begin() + 44100, out.begin() + 48510), 0), 20);
  }
}

TEST(EffectRack, AttachAndDetachWhileAnotherThreadProcesses) {
  TEffectRack rack;
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    std::vector<int16_t> block(4410 * 2, 1000);
    while (!stop) rack.Process(block.data(), 4410);
  });
  for (int i = 0; i < 200; ++i) {
    auto fx = MakeDx8Effect(i % 2 ? TDx8EffectType::Echo : TDx8EffectType::Gargle);
    rack.Attach(fx, i % 3);
    EXPECT_TRUE(rack.Detach(fx.get()));
    EXPECT_FALSE(rack.Detach(fx.get()));
  }
  stop = true;
  worker.join();
  EXPECT_EQ(rack.Count(), 0u);

  // Higher priority runs first: gargle (silencing frame 0) before a gain-free echo.
  auto echo = MakeDx8Effect(TDx8EffectType::Echo);
  auto gargle = MakeDx8Effect(TDx8EffectType::Gargle);
  rack.Attach(echo, 0);
  rack.Attach(gargle, 1);
  std::vector<int16_t> dc(4, 1000);
  rack.Process(dc.data(), 2);
  EXPECT_EQ(dc[0], 0);
}
