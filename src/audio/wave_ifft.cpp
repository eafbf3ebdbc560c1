/*
 * Turns Count one-sided spectrum points into 2 × Count real samples. It builds a
 * conjugate-symmetric spectrum of that length and runs FIFFTProc on it in place. The source
 * loaders copy up to Count points without changing Count. Execute scales the output by 1/(2 ×
 * Count). The typed getters round and saturate the real parts to each integer type's range, with
 * bytes centred on 128.
 */
#include "audio/wave_ifft.h"

#include <algorithm>
#include <cmath>

#include "audio/fft_procs.h"

namespace {
// Nearest integer, ties to even, saturated to [lo, hi]; NaN gives 0.
double RoundSaturate(double v, double lo, double hi) {
  // NaN is caught first because clamping leaves it NaN, and converting NaN to an integer type is
  // undefined.
  if (std::isnan(v)) return 0.0;
  return std::clamp(std::nearbyint(v), lo, hi);
}
}  // namespace

TWaveIFFT::TWaveIFFT() : FIFFTProc(Radix2IFFT) { SetCount(2); }

void TWaveIFFT::SetCount(int n) {
  if (n < 0) throw TFFTCountError(kMsgNegativeCount);
  FCount = n;
  FSourceRe.resize(n);
  FSourceIm.resize(n);
  // The result holds twice as many points as the source.
  FResultRe.resize(2 * static_cast<size_t>(n));
  FResultIm.resize(2 * static_cast<size_t>(n));
}

void TWaveIFFT::SetSourceByArray(std::span<const TComplex> data) {
  const size_t n = std::min(data.size(), FSourceRe.size());
  for (size_t i = 0; i < n; ++i) {
    FSourceRe[i] = data[i].Re;
    FSourceIm[i] = data[i].Im;
  }
}

void TWaveIFFT::SetSourceComplex(std::span<const double> re, std::span<const double> im) {
  const size_t n = std::min({re.size(), im.size(), FSourceRe.size()});
  std::copy_n(re.begin(), n, FSourceRe.begin());
  std::copy_n(im.begin(), n, FSourceIm.begin());
}

void TWaveIFFT::SetSourcePolar(std::span<const double> amplitudes, std::span<const double> phases) {
  const size_t n = std::min({amplitudes.size(), phases.size(), FSourceRe.size()});
  for (size_t i = 0; i < n; ++i) {
    FSourceRe[i] = amplitudes[i] * std::cos(phases[i]);
    FSourceIm[i] = amplitudes[i] * std::sin(phases[i]);
  }
}

void TWaveIFFT::CheckSource(int i) const {
  if (i < 0 || i >= FCount) throw TFFTRangeError(kMsgOutOfRange);
}

void TWaveIFFT::CheckResult(int i) const {
  if (i < 0 || i > 2 * FCount - 1) throw TFFTRangeError(kMsgOutOfRange);
}

TComplex TWaveIFFT::GetSourceData(int i) const {
  CheckSource(i);
  return {FSourceRe[i], FSourceIm[i]};
}

void TWaveIFFT::SetSourceData(int i, TComplex c) {
  CheckSource(i);
  FSourceRe[i] = c.Re;
  FSourceIm[i] = c.Im;
}

void TWaveIFFT::Execute() {
  const int c = FCount;
  // For Count 4, n is 8. Bins 0..3 are copied, bin 4 is zeroed, and bins 7, 6 and 5 get the
  // conjugates of bins 1, 2 and 3, which makes the transform's output real.
  const int n = 2 * c;
  if (n == 0) return;
  for (int i = 0; i < c; ++i) {
    FResultRe[i] = FSourceRe[i];
    FResultIm[i] = FSourceIm[i];
  }
  FResultRe[c] = 0.0;
  FResultIm[c] = 0.0;
  for (int i = 1; i < c; ++i) {
    FResultRe[n - i] = FSourceRe[i];
    FResultIm[n - i] = -FSourceIm[i];
  }
  FIFFTProc(n, FResultRe.data(), FResultIm.data());
  const double scale = 1.0 / n;
  // With muting on, the real parts are divided by n twice: for n = 8 that is 1/64, while the
  // imaginary parts are still divided by 8.
  const double realScale = FMutingCoef ? scale / n : scale;
  for (int i = 0; i < n; ++i) {
    FResultRe[i] *= realScale;
    FResultIm[i] *= scale;
  }
}

double TWaveIFFT::GetResultDouble(int i) const {
  CheckResult(i);
  return FResultRe[i];
}

int32_t TWaveIFFT::GetResultInteger(int i) const {
  return static_cast<int32_t>(RoundSaturate(GetResultDouble(i), -2147483648.0, 2147483647.0));
}

int16_t TWaveIFFT::GetResultSmallInt(int i) const {
  return static_cast<int16_t>(RoundSaturate(GetResultDouble(i), -32768.0, 32767.0));
}

uint8_t TWaveIFFT::GetResultByte(int i) const {
  // The byte is the sample shifted by 128 and clamped: 0.0 gives 128, -200.0 gives 0 and 500.0
  // gives 255.
  return static_cast<uint8_t>(RoundSaturate(GetResultDouble(i) + 128.0, 0.0, 255.0));
}

template <typename T, typename Getter>
static void FillResults(const TWaveIFFT& f, std::span<T> out, Getter get) {
  // The output is filled up to its own length or the 2 × Count results, whichever is shorter; each
  // value goes through the checked getter.
  const size_t n = std::min(out.size(), 2 * static_cast<size_t>(f.Count()));
  for (size_t i = 0; i < n; ++i) out[i] = (f.*get)(static_cast<int>(i));
}

void TWaveIFFT::GetResultToArray(std::span<double> out) const { FillResults(*this, out, &TWaveIFFT::GetResultDouble); }
void TWaveIFFT::GetResultToArray(std::span<int32_t> out) const { FillResults(*this, out, &TWaveIFFT::GetResultInteger); }
void TWaveIFFT::GetResultToArray(std::span<int16_t> out) const { FillResults(*this, out, &TWaveIFFT::GetResultSmallInt); }
void TWaveIFFT::GetResultToArray(std::span<uint8_t> out) const { FillResults(*this, out, &TWaveIFFT::GetResultByte); }
