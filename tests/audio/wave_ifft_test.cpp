/*
 * Checks TWaveIFFT, which turns C complex bins into 2C real samples. Its output is fed back
 * through TWaveFFT with a rectangular window to confirm the spectrum survives the round trip.
 * Further tests cover polar input, the extra scaling from the muting coefficient, and range
 * errors. The last group of cases checks rounding and saturation when samples are read as 32-bit,
 * 16-bit or offset 8-bit integers.
 */
#include "audio/wave_ifft.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "audio/wave_fft.h"

namespace {

TEST(WaveIFFTTest, InverseOfTheForwardTransformRestoresTheSpectrum) {
  // The sizes include 1 and the non-power 100. Each size seeds its own generator.
  for (int c : {1, 2, 64, 2048, 100}) {
    std::mt19937 gen(c);
    std::uniform_real_distribution<double> d(-1000.0, 1000.0);
    std::vector<TComplex> spectrum(c);
    for (TComplex& s : spectrum) s = {d(gen), d(gen)};
    spectrum[0].Im = 0.0;  // a real signal has a real DC bin

    TWaveIFFT inv;
    inv.SetCount(c);
    inv.SetSourceByArray(spectrum);
    inv.Execute();
    std::vector<double> samples(2 * c);
    inv.GetResultToArray(std::span<double>(samples));

    TWaveFFT fwd;
    fwd.SetWindowType(wtRECTANGULAR);
    // The 2C samples are transformed forward, so bins 0..C−1 should reproduce the input spectrum.
    fwd.SetSourceByArray(std::span<const double>(samples));
    fwd.Execute();
    for (int i = 0; i < c; ++i) {
      EXPECT_NEAR(fwd.GetResultRaw(i).Re, spectrum[i].Re, 1e-9) << "C=" << c << " bin " << i;
      EXPECT_NEAR(fwd.GetResultRaw(i).Im, spectrum[i].Im, 1e-9) << "C=" << c << " bin " << i;
    }
    // Bin C is the Nyquist bin; no input bin feeds it, so it must come back as zero.
    EXPECT_NEAR(fwd.GetResultRaw(c).Re, 0.0, 1e-9) << "Nyquist bin is zero";
  }
}

TEST(WaveIFFTTest, PolarSourceAndMutingCoefficient) {
  TWaveIFFT inv;
  inv.SetCount(4);
  // A cosine of amplitude 1 in bin 1 of an 8-point signal: x[t] = 2/8 cos(2 pi t / 8).
  const std::vector<double> amp = {0, 1, 0, 0}, phase = {0, 0, 0, 0};
  inv.SetSourcePolar(amp, phase);
  inv.Execute();
  for (int t = 0; t < 8; ++t) EXPECT_NEAR(inv.GetResultDouble(t), 0.25 * std::cos(2 * M_PI * t / 8), 1e-15);
  inv.SetMutingCoef(true);
  inv.Execute();
  // Turning on the muting coefficient scales sample 0 by another 1/8, i.e. 1/(2C) for C = 4.
  EXPECT_NEAR(inv.GetResultDouble(0), 0.25 / 8, 1e-15);
  // Valid result indexes run 0..7 (2C samples), while valid source indexes run only 0..3.
  EXPECT_THROW(inv.GetResultDouble(8), TFFTRangeError);
  EXPECT_THROW(inv.GetSourceData(4), TFFTRangeError);
}

TEST(WaveIFFTTest, IntegerResultsAreRoundedAndSaturated) {
  struct Case {
    double value;
    int32_t asInt;
    int16_t asShort;
    uint8_t asByte;
  };
  const Case cases[] = {
      {40000.0, 40000, 32767, 255}, {-2.5, -2, -2, 126},        {-300.0, -300, -300, 0},
      {1e10, 2147483647, 32767, 255}, {-1e10, -2147483647 - 1, -32768, 0}, {0.5, 0, 0, 128},
  };
  for (const Case& c : cases) {
    // One complex point v becomes the two samples v/2, v/2.
    TWaveIFFT inv;
    inv.SetCount(1);
    // With Count 1, one complex point v becomes the two samples v/2 and v/2, so feeding 2 × value
    // makes each sample equal value.
    inv.SetSourceData(0, {2 * c.value, 0});
    inv.Execute();
    EXPECT_EQ(inv.GetResultInteger(1), c.asInt) << c.value;
    EXPECT_EQ(inv.GetResultSmallInt(1), c.asShort) << c.value;
    EXPECT_EQ(inv.GetResultByte(1), c.asByte) << c.value;
    std::vector<int16_t> shorts(2);
    // Array output must saturate the same way as GetResultSmallInt.
    inv.GetResultToArray(std::span<int16_t>(shorts));
    EXPECT_EQ(shorts[0], c.asShort);
  }
}

}  // namespace
