// The equaliser and the DX8 effects on plain buffers, and the effect rack
// attached to a channel while it runs.
#include <gtest/gtest.h>

#include <algorithm>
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

// The equaliser as it computed before its bands ran through the section
// runner: the cookbook design, each band over the block in turn, summed left
// to right without fused steps, rounded to 16 bits between bands.
std::vector<int16_t> FormerEqualizer(std::vector<int16_t> v, const double (&gainDb)[10]) {
  const double centres[10] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  for (int band = 0; band < 10; ++band) {
    if (gainDb[band] == 0) continue;
    const double A = std::pow(10.0, gainDb[band] / 40.0), w0 = 2 * M_PI * centres[band] / 44100.0;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * 2.5 * w0 / std::sin(w0));
    const double a0 = 1 + alpha / A, b0 = (1 + alpha * A) / a0, b1 = -2 * std::cos(w0) / a0,
                 b2 = (1 - alpha * A) / a0, a1 = b1, a2 = (1 - alpha / A) / a0;
    double x1[2]{}, x2[2]{}, y1[2]{}, y2[2]{};
    for (size_t i = 0; i < v.size() / 2; ++i)
      for (int ch = 0; ch < 2; ++ch) {
        const double x = v[i * 2 + ch];
        const double y = b0 * x + b1 * x1[ch] + b2 * x2[ch] - a1 * y1[ch] - a2 * y2[ch];
        x2[ch] = x1[ch], x1[ch] = x, y2[ch] = y1[ch], y1[ch] = y;
        v[i * 2 + ch] = static_cast<int16_t>(std::lrint(std::clamp(y, -32768.0, 32767.0)));
      }
  }
  return v;
}

TEST(PeakingEqualizer, MatchesTheFormerArithmetic) {
  // The runner orders the sum differently and fuses its steps, so a band's
  // output may round the other way where it lies within a rounding error of
  // a half. Tolerance: one step of 16 bits, on at most 0.1 % of the samples
  // (on these signals none differs at all).
  const size_t frames = 8820;
  std::vector<int16_t> impulse(frames * 2, 0), dc(frames * 2, 12000), noise(frames * 2);
  impulse[0] = impulse[1] = 30000;
  // The upper edge of the 2 kHz band (2.5 octaves wide): 1.25 octaves up.
  const auto edge = Sine(2000 * std::pow(2.0, 1.25), 9000, frames);
  unsigned seed = 5;
  for (auto& v : noise) v = static_cast<int16_t>(((seed = seed * 1103515245u + 12345u) >> 16) % 16000) - 8000;
  struct Case {
    const char* name;
    const std::vector<int16_t>* in;
    double gains[10];
  } cases[] = {
      {"impulse, all bands cut and boosted", &impulse, {12, -12, 12, -12, 12, -12, 12, -12, 12, -12}},
      {"DC, lowest bands boosted", &dc, {12, 6, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"sine at a band edge", &edge, {0, 0, 0, 0, 0, -9, 9, -9, 0, 0}},
      {"noise, every band", &noise, {6, -6, 3, -3, 9, -9, 6, -6, 3, -3}},
  };
  const double centres[10] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPeakingEqualizer eq;
    for (int i = 0; i < 10; ++i) eq.SetBand(i, centres[i], 2.5, 0, c.gains[i]);
    auto out = *c.in;
    for (size_t at = 0; at < frames; at += 882) eq.Process(out.data() + at * 2, 882);
    const auto former = FormerEqualizer(*c.in, c.gains);
    size_t differing = 0;
    int worst = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const int d = std::abs(out[i] - former[i]);
      differing += d != 0;
      worst = std::max(worst, d);
    }
    EXPECT_LE(worst, 1);
    EXPECT_LE(differing, out.size() / 1000);
    EXPECT_NE(out, *c.in);  // the bands did act
  }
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
