/*
 * Checks TWaveFFT and the free functions it relies on against independent references: a
 * long-double direct DFT, FFTW, closed-form window values and a power-series Bessel I0. Further
 * tests cover averaging with the previous result when stabilising, the mapping between bin indexes
 * and frequencies, and count validation against the radix. Errors for indexes past the valid bins
 * are also checked, as is the conversion of integer sample arrays into source data. Inputs come
 * from seeded generators, so every run sees the same numbers.
 */
#include "audio/wave_fft.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "audio/fft_procs.h"
#include "audio/fft_window.h"

namespace {

using Cx = std::complex<long double>;

// An O(n²) reference DFT that works for any n. The table holds only n twiddles, indexed by k·t mod
// n, so each angle is computed from an exact j/n instead of a large k·t product that would lose
// precision.
std::vector<Cx> DirectDft(const std::vector<double>& re, const std::vector<double>& im) {
  const size_t n = re.size();
  // Exact twiddles indexed by k*t mod n, in long double.
  std::vector<Cx> w(n);
  for (size_t j = 0; j < n; ++j) {
    const long double a = -2.0L * std::numbers::pi_v<long double> * j / n;
    w[j] = Cx(std::cos(a), std::sin(a));
  }
  std::vector<Cx> out(n);
  for (size_t k = 0; k < n; ++k) {
    Cx sum = 0;
    for (size_t t = 0; t < n; ++t) sum += Cx(re[t], im[t]) * w[(k * t) % n];
    out[k] = sum;
  }
  return out;
}

// Largest deviation relative to the largest reference magnitude.
double RelativeError(const std::vector<double>& re, const std::vector<double>& im, const std::vector<Cx>& ref) {
  // Errors are measured against the largest reference magnitude, so near-zero bins do not inflate
  // the ratio.
  long double maxDiff = 0, maxRef = 0;
  for (size_t k = 0; k < ref.size(); ++k) {
    maxDiff = std::max(maxDiff, std::abs(Cx(re[k], im[k]) - ref[k]));
    maxRef = std::max(maxRef, std::abs(ref[k]));
  }
  return static_cast<double>(maxDiff / maxRef);
}

void RandomFill(std::vector<double>& v, unsigned seed) {
  // A fixed seed makes each fill repeatable. Values span the 16-bit sample range.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-32768.0, 32767.0);
  for (double& x : v) x = d(gen);
}

TEST(WaveFFTTest, TransformMatchesDirectDftForPowersOfTwoAndOtherSizes) {
  // The non-powers of two (3, 5, 12, 100, 1000) require SplitRadixFFT to handle arbitrary lengths.
  for (int n : {2, 4, 8, 16, 32, 128, 512, 1024, 4096, 3, 5, 12, 100, 1000}) {
    std::vector<double> re(n), im(n);
    RandomFill(re, n);
    RandomFill(im, n + 7);
    const auto ref = DirectDft(re, im);
    SplitRadixFFT(n, re.data(), im.data());
    EXPECT_LT(RelativeError(re, im, ref), 1e-9) << "n=" << n;
  }
}

TEST(WaveFFTTest, TransformAgreesWithFftw) {
  for (int n : {64, 4096, 16384}) {
    std::vector<double> re(n), im(n);
    RandomFill(re, 3 * n);
    RandomFill(im, 5 * n);
    fftw_complex* buf = fftw_alloc_complex(n);
    // With FFTW_ESTIMATE, planning does not overwrite the buffer, so the input can be filled after
    // the plan is made.
    fftw_plan plan = fftw_plan_dft_1d(n, buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i) {
      buf[i][0] = re[i];
      buf[i][1] = im[i];
    }
    fftw_execute(plan);
    std::vector<Cx> ref(n);
    for (int i = 0; i < n; ++i) ref[i] = Cx(buf[i][0], buf[i][1]);
    fftw_destroy_plan(plan);
    fftw_free(buf);
    SplitRadixFFT(n, re.data(), im.data());
    // FFTW's forward sign matches DirectDft's. A tighter bound applies here because both
    // transforms are fast algorithms of similar accuracy.
    EXPECT_LT(RelativeError(re, im, ref), 1e-12) << "n=" << n;
  }
}

TEST(WaveFFTTest, ExecuteWindowsOnlyTheRealPart) {
  const int n = 64;
  std::vector<double> re(n), im(n);
  RandomFill(re, 11);
  RandomFill(im, 12);
  std::vector<TComplex> src(n);
  for (int i = 0; i < n; ++i) src[i] = {re[i], im[i]};
  TWaveFFT fft;
  fft.SetWindowType(wtBLACKMAN);
  fft.SetSourceByArrayEx(src);
  fft.Execute();
  // Execute is expected to window only the real part, so the reference applies the Blackman
  // weights to `re` and leaves `im` untouched.
  for (int i = 0; i < n; ++i) re[i] *= WindowWeight(wtBLACKMAN, i, n);
  const auto ref = DirectDft(re, im);
  std::vector<double> outRe(n), outIm(n);
  for (int i = 0; i < n; ++i) {
    outRe[i] = fft.GetResultRaw(i).Re;
    outIm[i] = fft.GetResultRaw(i).Im;
  }
  EXPECT_LT(RelativeError(outRe, outIm, ref), 1e-9);
  // Amplitude, power and phase of a bin follow from its raw value.
  const TFFTElement e = fft.GetResultSpectram(5);
  EXPECT_DOUBLE_EQ(e.Amplitude, std::hypot(outRe[5], outIm[5]));
  EXPECT_DOUBLE_EQ(e.Phase, std::atan2(outIm[5], outRe[5]));
  EXPECT_NEAR(fft.GetResultPower(5), e.Amplitude * e.Amplitude, 1e-6 * e.Amplitude * e.Amplitude);
}

struct WindowCase {
  TWindowType type;
  int n;
  int i;
  double expected;
};

TEST(WaveFFTTest, WindowsAtTheirDefiningPoints) {
  const double pi = std::numbers::pi;
  // I0 by its power series, as an independent reference.
  auto i0 = [](double x) {
    double sum = 0, term = 1;
    // Term k is (x/2)^(2k)/(k!)²; terms shrink once k passes x/2, so 300 terms is far more than x
    // up to 26.7 needs.
    for (int k = 1; k < 300; ++k) {
      sum += term;
      term *= (x / 2) * (x / 2) / (k * k);
    }
    return sum;
  };
  // Used for the Kaiser end point, which should equal 1 divided by I0 at this argument.
  const double series = i0(26.703537555513243);
  const WindowCase cases[] = {
      {wtHANNING, 5, 0, 0.0},           {wtHANNING, 5, 1, 0.5},
      {wtHANNING, 5, 2, 1.0},           {wtHAMMING, 5, 0, 0.07672},
      {wtHAMMING, 5, 2, 1.0},           {wtBLACKMAN, 5, 0, 0.0},
      {wtBLACKMAN, 5, 2, 1.0},          {wtBLACKMANHARRIS, 5, 0, 0.0042},
      {wtBLACKMANHARRIS, 5, 2, 1.0002}, {wtGAUSSIAN, 5, 2, std::exp(-0.5)},
      {wtGAUSSIAN, 5, 0, std::exp(-12.5)}, {wtRECTANGULAR, 5, 3, 1.0},
      {wtSINE, 5, 1, std::sin(pi / 4)}, {wtSINE, 5, 4, 0.0},
      {wtCUBICSINE, 5, 1, std::pow(std::sin(pi / 4), 3)}, {wtFLATTOP, 5, 0, -0.0417934},
      {wtFLATTOP, 5, 2, 1.000001},      {wtKAISER, 5, 2, 1.0},
      {wtKAISER, 5, 0, 1.0 / series},   {wtLANCZOS, 5, 2, 1.0},
      {wtLANCZOS, 5, 1, 2.0 / pi},      {wtLANCZOS, 5, 0, 0.0},
      {wtLOGGEDSQUARESINE, 5, 2, 1.0},  {wtLOGGEDSQUARESINE, 5, 1, 1.0},
      {wtLOGGEDSQUARESINE, 5, 0, 0.0},  {wtHANNING, 1, 0, 1.0},
  };
  for (const WindowCase& c : cases) {
    // Kaiser gets a relative tolerance because the library's I0 is a polynomial approximation,
    // good to about 2e-7.
    const double tol = c.type == wtKAISER ? 1e-6 * std::fabs(c.expected) : 1e-12;
    EXPECT_NEAR(WindowWeight(c.type, c.i, c.n), c.expected, tol) << "type " << c.type << " i " << c.i;
  }
  // Both polynomial approximations, on either side of their 3.75 seam.
  for (double x : {0.0, 1.0, 3.7, 3.8, 10.0, 26.7})
    EXPECT_NEAR(BesselI0(x), i0(x), 2e-7 * i0(x)) << x;
}

TEST(WaveFFTTest, WeightWindowTablesAndCustomWeights) {
  TWaveFFT fft;
  fft.SetCount(8);
  double buf[8];
  // Asks for index 7 yet fills eight entries, each matching WindowWeight over n = 8.
  fft.GetWeightWindow(buf, 7, wtHAMMING);
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(buf[i], WindowWeight(wtHAMMING, i, 8));
  EXPECT_DOUBLE_EQ(buf[0], buf[7]);  // symmetric over n + 1 points

  const std::vector<double> custom = {0, 0.25, 0.5, 1, 1, 0.5, 0.25, 0, 99};
  // Nine weights are given but Count is 8, so the trailing 99 must never be used.
  fft.SetCustomWeightWindow(custom);
  fft.SetWindowType(wtCUSTOM);
  for (int i = 0; i < 8; ++i) fft.SetSourceData(i, 1.0);
  fft.Execute();
  // All inputs are 1, so bin 0 sums the weights: 0 + 0.25 + 0.5 + 1 + 1 + 0.5 + 0.25 + 0 = 3.5.
  EXPECT_DOUBLE_EQ(fft.GetResultReal(0), 3.5);  // DC = sum of the first Count weights
}

TEST(WaveFFTTest, StabilisingAveragesWithThePreviousResult) {
  const int n = 16;
  std::vector<double> x(n);
  RandomFill(x, 99);
  TWaveFFT plain, stable;
  for (TWaveFFT* f : {&plain, &stable}) {
    f->SetWindowType(wtRECTANGULAR);
    f->SetSourceByArray(std::span<const double>(x));
  }
  stable.SetStabilize(true);
  plain.Execute();
  // Stabilising needs the previous result, so `stable` runs twice while `plain` runs once. The
  // fabs shows the averaged values lose their sign.
  stable.Execute();
  stable.Execute();
  for (int i = 0; i < n; ++i) {
    const TComplex p = plain.GetResultRaw(i);
    const TComplex s = stable.GetResultRaw(i);
    if (i < n / 2) {
      // First pass: |X|/sqrt2; second: sqrt((X^2 + X^2/2) / 2).
      EXPECT_NEAR(s.Re, std::fabs(p.Re) * std::sqrt(0.75), 1e-9) << i;
      EXPECT_NEAR(s.Im, std::fabs(p.Im) * std::sqrt(0.75), 1e-9) << i;
    } else {
      EXPECT_DOUBLE_EQ(s.Re, p.Re) << i;  // upper half left as transformed
      EXPECT_DOUBLE_EQ(s.Im, p.Im) << i;
    }
  }
}

TEST(WaveFFTTest, FrequencyAndIndexQueries) {
  TWaveFFT fft;
  fft.SetCount(4096);
  // Bin i below Count/2 maps to i × 44100 / Count. From Count/2 up, bins map to negative
  // frequencies, so 2048 gives −22050 and 4095 gives −44100/4096.
  EXPECT_DOUBLE_EQ(fft.QueryFrequency(1), 44100.0 / 4096);
  EXPECT_NEAR(fft.QueryFrequency(1), 10.766, 1e-3);
  EXPECT_DOUBLE_EQ(fft.QueryFrequency(2047), 2047 * 44100.0 / 4096);
  EXPECT_DOUBLE_EQ(fft.QueryFrequency(2048), -22050.0);
  EXPECT_DOUBLE_EQ(fft.QueryFrequency(4095), -44100.0 / 4096);
  // QueryIndex is the inverse, Count × f / 44100. It returns NaN for negative frequencies and for
  // indexes past 2047: 22039 Hz maps to about 2046.98, but 22050 maps to 2048.
  EXPECT_FLOAT_EQ(fft.QueryIndex(1000.0), static_cast<float>(4096 * 1000.0 / 44100));
  EXPECT_TRUE(std::isnan(fft.QueryIndex(-1.0)));
  EXPECT_TRUE(std::isnan(fft.QueryIndex(22050.0)));  // index 2048 > 2047
  EXPECT_FALSE(std::isnan(fft.QueryIndex(22039.0)));
}

TEST(WaveFFTTest, CountMustBeAPowerOfANonZeroRadix) {
  TWaveFFT fft;
  // A fresh TWaveFFT starts with a Count of 2.
  EXPECT_EQ(fft.Count(), 2);
  fft.SetRadix(2);
  fft.SetCount(4096);
  EXPECT_EQ(fft.Count(), 4096);
  try {
    fft.SetCount(1000);
    FAIL() << "1000 accepted with radix 2";
  } catch (const TFFTCountError& e) {
    EXPECT_STREQ(e.what(), "サンプル数が基数の累乗ではありません");
  }
  // A rejected count, whether from SetCount or from a source array of 12 entries, leaves the
  // previous Count in place.
  EXPECT_EQ(fft.Count(), 4096);
  const std::vector<double> odd(12);
  EXPECT_THROW(fft.SetSourceByArray(std::span<const double>(odd)), TFFTCountError);
  EXPECT_EQ(fft.Count(), 4096);

  fft.SetRadix(3);
  // 81 = 3⁴ is accepted under radix 3, while 0 is not a power.
  fft.SetCount(81);
  EXPECT_THROW(fft.SetCount(0), TFFTCountError);
  // Radix 0 turns off the power check, so any positive count is accepted, but a negative one is
  // still rejected.
  fft.SetRadix(0);
  fft.SetCount(1000);
  EXPECT_EQ(fft.Count(), 1000);
  EXPECT_THROW(fft.SetCount(-4), TFFTCountError);
  EXPECT_EQ(fft.Count(), 1000);
}

TEST(WaveFFTTest, ReadingBeyondTheValidBinsFails) {
  TWaveFFT fft;
  fft.SetCount(8);
  // With Count 8, amplitude, phase, real and imaginary reads are valid for bins 0..3, while raw
  // access covers 0..7.
  fft.Execute();
  EXPECT_NO_THROW(fft.GetResultAmplitude(3));
  EXPECT_NO_THROW(fft.GetResultRaw(7));
  // The unary plus turns each captureless lambda into a plain function pointer, so the initializer
  // list has a single element type.
  for (auto read : {+[](TWaveFFT& f) { f.GetResultAmplitude(4); }, +[](TWaveFFT& f) { f.GetResultPhase(4); },
                    +[](TWaveFFT& f) { f.GetResultReal(4); }, +[](TWaveFFT& f) { f.GetResultImaginary(-1); },
                    +[](TWaveFFT& f) { f.GetResultRaw(8); }, +[](TWaveFFT& f) { f.SetResultRaw(8, {}); },
                    +[](TWaveFFT& f) { f.GetSourceData(8); }}) {
    try {
      read(fft);
      ADD_FAILURE() << "no error";
    } catch (const TFFTRangeError& e) {
      EXPECT_STREQ(e.what(), "配列の範囲を越えました");
    }
  }
}

TEST(WaveFFTTest, SourceArraysOfEveryElementType) {
  TWaveFFT fft;
  const uint8_t bytes[] = {128, 255, 0};
  // Unsigned bytes are re-centred by subtracting 128: 128 becomes 0, 255 becomes 127 and 0 becomes
  // −128. Count follows the array length.
  fft.SetSourceByArray(std::span<const uint8_t>(bytes));
  EXPECT_EQ(fft.Count(), 3);
  EXPECT_EQ(fft.GetSourceData(0), 0.0);
  EXPECT_EQ(fft.GetSourceData(1), 127.0);
  EXPECT_EQ(fft.GetSourceData(2), -128.0);
  const int16_t shorts[] = {-32768, 32767};
  fft.SetSourceByArray(std::span<const int16_t>(shorts));
  EXPECT_EQ(fft.Count(), 2);
  EXPECT_EQ(fft.GetSourceData(0), -32768.0);
  const int32_t ints[] = {1 << 20, -5, 7, 9};
  fft.SetSourceByArray(std::span<const int32_t>(ints));
  EXPECT_EQ(fft.GetSourceData(0), 1048576.0);
  fft.SetWindowType(wtRECTANGULAR);
  fft.Execute();
  // With a rectangular window, bin 0 is the plain sum of the four ints.
  EXPECT_DOUBLE_EQ(fft.GetResultReal(0), 1048576.0 - 5 + 7 + 9);
  EXPECT_DOUBLE_EQ(fft.GetResultImaginary(0), 0.0);
  std::vector<TComplex> half(5);
  // Count/2 is 2 here, so half[2] keeps its zero from value-initialisation.
  fft.GetResultToArray(half);  // copies Count/2 bins, leaves the rest
  EXPECT_DOUBLE_EQ(half[0].Re, 1048576.0 - 5 + 7 + 9);
  EXPECT_DOUBLE_EQ(half[2].Re, 0.0);
}

}  // namespace
