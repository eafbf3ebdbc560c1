// The IIR sections and cascades against an independent design (the audio EQ
// cookbook's Butterworth biquads) and measured on sine waves.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "audio/iir_cascader.h"
#include "audio/sample_math.h"

namespace {

// Fills `frames` stereo frames at 44100 Hz with the same rounded sample in both channels, so the
// vector holds frames × 2 values.
std::vector<int16_t> Sine(double hz, double amplitude, size_t frames) {
  std::vector<int16_t> v(frames * 2);
  for (size_t i = 0; i < frames; ++i)
    v[i * 2] = v[i * 2 + 1] = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / 44100.0)));
  return v;
}

// Averages the squares of one channel from `fromFrame` to the last frame; channel 0 is left, 1 is
// right.
double Rms(const std::vector<int16_t>& v, size_t fromFrame, int channel) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = fromFrame; i < v.size() / 2; ++i, ++n) sum += double(v[i * 2 + channel]) * v[i * 2 + channel];
  return std::sqrt(sum / n);
}

// Gain in dB of a cascade at `hz`, measured after the filter has settled.
double MeasuredGainDb(TIIRFilterType type, double fc, unsigned blocks, double hz) {
  // The cutoff is passed as a fraction of the sample rate, e.g. 60 Hz becomes 60 / 44100 ≈
  // 0.00136.
  TIIRCascader c(type, fc / 44100.0, blocks);
  c.Ready();
  // Two seconds of signal; only the second half is measured, so the start-up silence and the
  // settling are left out.
  const size_t frames = 44100 * 2;
  auto in = Sine(hz, 16000, frames);
  auto out = in;
  c.Processing(out.data(), frames);
  // Turns the RMS ratio into dB: a ratio of 0.125 gives 20 × log10(0.125) ≈ −18.06 dB.
  return 20 * std::log10(Rms(out, frames / 2, 0) / Rms(in, frames / 2, 0));
}

}  // namespace

TEST(IIRFilter, CoefficientsMatchTheCookbookButterworth) {
  for (auto type : {TIIRFilterType::iftLPF, TIIRFilterType::iftHPF}) {
    for (double fc : {60.0, 1000.0, 8481.0}) {
      TIIRFilter f(type, fc / 44100.0);
      f.Ready();
      // Cookbook design with Q = 1/√2, so alpha = sin(w0) / (2Q) and 2Q equals 2 × M_SQRT1_2.
      const double w0 = 2 * M_PI * fc / 44100.0, alpha = std::sin(w0) / (2 * M_SQRT1_2), c = std::cos(w0);
      const double a0 = 1 + alpha;
      // Each expected coefficient is divided by a0; b2 is always equal to b0 for these two types.
      const double b0 = (type == TIIRFilterType::iftLPF ? (1 - c) / 2 : (1 + c) / 2) / a0;
      const double b1 = (type == TIIRFilterType::iftLPF ? (1 - c) : -(1 + c)) / a0;
      SCOPED_TRACE(fc);
      EXPECT_NEAR(f.B()[0], b0, 1e-12);
      EXPECT_NEAR(f.B()[1], b1, 1e-12);
      EXPECT_NEAR(f.B()[2], b0, 1e-12);
      EXPECT_NEAR(f.A()[1], -2 * c / a0, 1e-12);
      EXPECT_NEAR(f.A()[2], (1 - alpha) / a0, 1e-12);
    }
  }
  // A()[0] is checked apart: the high-pass reports 1, the low-pass the bilinear denominator 1 +
  // √2·k + k², with k = tan(0.1π) ≈ 0.325, so about 1.565.
  TIIRFilter hp(TIIRFilterType::iftHPF, 0.1), lp(TIIRFilterType::iftLPF, 0.1);
  hp.Ready();
  lp.Ready();
  const double k = std::tan(M_PI * 0.1);
  EXPECT_DOUBLE_EQ(hp.A()[0], 1.0);
  EXPECT_DOUBLE_EQ(lp.A()[0], 1 + std::sqrt(2.0) * k + k * k);
}

TEST(IIRFilter, FirstTwoFramesAfterReadyAreSilent) {
  // Whatever the number of sections, the first two frames, four samples, come out as 0.
  for (unsigned blocks : {1u, 2u, 6u}) {
    TIIRCascader c(TIIRFilterType::iftLPF, 0.2, blocks);
    c.Ready();
    std::vector<int16_t> data(20, 10000);
    c.Processing(data.data(), 10);
    SCOPED_TRACE(blocks);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(data[2], 0);
    EXPECT_EQ(data[3], 0);
    EXPECT_NE(data[4], 0);
    EXPECT_NE(data[5], 0);
  }
}

// Ready on a filter that has run must clear its history, just as on a new one.
TEST(IIRFilter, ReadyAgainRestartsFromSilence) {
  TIIRCascader c(TIIRFilterType::iftHPF, 60.0 / 44100.0, 6);
  c.Ready();
  auto data = Sine(440, 10000, 1000);
  c.Processing(data.data(), 1000);
  c.Ready();
  auto again = Sine(440, 10000, 4);
  c.Processing(again.data(), 4);
  EXPECT_EQ(again[0], 0);
  EXPECT_EQ(again[3], 0);
}

// Each Butterworth section is −3.01 dB at its cutoff, so six sections give about −18.06 dB at 60
// Hz.
TEST(IIRFilter, SubsonicCascadeIs18dBDownAt60HzAndFlatAbove) {
  struct Case {
    double hz, expectDb, tolerance;
  } cases[] = {{60, -18.06, 0.15}, {1000, 0.0, 0.05}, {5000, 0.0, 0.05}, {20, -57.0, 3.0}};
  // Below the band the per-section rounding to 16 bits takes the rest: at 20 Hz
  // the ideal -57 dB ends up as silence or near it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    const double db = MeasuredGainDb(TIIRFilterType::iftHPF, 60, 6, c.hz);
    // Below the cutoff only an upper bound is checked, since rounding can drive the output to
    // silence.
    if (c.hz < 60)
      EXPECT_LT(db, c.expectDb + c.tolerance);
    else
      EXPECT_NEAR(db, c.expectDb, c.tolerance);
  }
}

TEST(IIRFilter, MasterLowPassFor22050HzBroadcast) {
  // 22050 / 2.6 ≈ 8480.77, which rounds to 8481; four sections at that cutoff give −12.04 dB.
  const double fc = std::nearbyint(22050 / 2.6);
  EXPECT_EQ(fc, 8481);
  EXPECT_NEAR(MeasuredGainDb(TIIRFilterType::iftLPF, fc, 4, 8481), -12.04, 0.15);
  EXPECT_NEAR(MeasuredGainDb(TIIRFilterType::iftLPF, fc, 4, 1000), 0.0, 0.05);
  EXPECT_LT(MeasuredGainDb(TIIRFilterType::iftLPF, fc, 4, 15000), -30.0);
}

TEST(IIRFilter, LeftAndRightAreFilteredIndependently) {
  TIIRCascader c(TIIRFilterType::iftHPF, 60.0 / 44100.0, 6);
  c.Ready();
  auto data = Sine(1000, 12000, 4410);
  // Only the left channel carries the tone; the right must stay exactly zero through every
  // section.
  for (size_t i = 0; i < 4410; ++i) data[i * 2 + 1] = 0;
  c.Processing(data.data(), 4410);
  // 1 kHz is in the flat band, so the RMS stays near 12000 × 0.707 ≈ 8485.
  EXPECT_GT(Rms(data, 2205, 0), 8000);
  EXPECT_EQ(Rms(data, 0, 1), 0.0);
}

TEST(IIRFilter, FullScaleSquareOvershootClampsInsteadOfWrapping) {
  // One section overshoots past full scale at every edge; the cascade's later
  // sections work on the clamped signal and must not wrap either.
  for (unsigned blocks : {1u, 6u}) {
    SCOPED_TRACE(blocks);
    TIIRCascader c(TIIRFilterType::iftHPF, 60.0 / 44100.0, blocks);
    c.Ready();
    const size_t frames = 44100;
    std::vector<int16_t> data(frames * 2);
    // Half-periods of 441 frames (10 ms) give a 20 ms period, i.e. 50 Hz, starting on the positive
    // half.
    for (size_t i = 0; i < frames; ++i) data[i * 2] = data[i * 2 + 1] = (i / 441) % 2 ? -32768 : 32767;  // 50 Hz
    c.Processing(data.data(), frames);
    // From frame 4410 on, the first frame of each half-period is checked; an even half-period has
    // just jumped from −32768 to 32767.
    for (size_t i = 4410; i < frames; i += 441) {
      const bool rising = (i / 441) % 2 == 0;
      if (blocks == 1) EXPECT_EQ(data[i * 2], rising ? 32767 : -32768) << i;
      else EXPECT_GT(rising ? data[i * 2] : -data[i * 2], 20000) << i;
    }
  }
}

TEST(IIRFilter, CascadeGivesTheSameSamplesAsItsSectionsOneAfterAnother) {
  for (auto [type, fc, blocks] : {std::tuple{TIIRFilterType::iftHPF, 60.0, 6u},
                                  std::tuple{TIIRFilterType::iftLPF, 8481.0, 4u}}) {
    TIIRCascader cascade(type, fc / 44100.0, blocks);
    cascade.Ready();
    std::vector<TIIRFilter> sections(blocks, TIIRFilter(type, fc / 44100.0));
    for (auto& s : sections) s.Ready();
    unsigned seed = 7;
    // Sizes 1 and 3 split the two start-up frames across calls, so state carried between calls is
    // compared too.
    for (size_t size : {1u, 3u, 4410u, 1000u}) {  // odd block sizes across the start-up frames
      std::vector<int16_t> a(size * 2);
      for (auto& v : a) {
        // A linear congruential generator; the top 16 bits of the seed become a full-range sample.
        seed = seed * 1103515245u + 12345u;
        v = static_cast<int16_t>(seed >> 16);  // full-scale noise: the clamps are exercised too
      }
      auto b = a;
      cascade.Processing(a.data(), size);
      for (auto& s : sections) s.Processing(b.data(), size);
      ASSERT_EQ(a, b) << size;
    }
  }
}

TEST(SampleMath, RoundsTiesToEvenAndClamps) {
  struct Case {
    double in;
    int out;
  } cases[] = {{2.5, 2},      {3.5, 4},      {-2.5, -2},     {-3.5, -4},     {0.49, 0},
               {32766.5, 32766}, {32767.4, 32767}, {40000, 32767}, {-32768.4, -32768}, {-1e9, -32768}};
  // Ties go to the even integer, and anything beyond the 16-bit range is clamped to −32768 or
  // 32767.
  for (const auto& c : cases) EXPECT_EQ(RoundToSample(c.in), c.out) << c.in;
}
