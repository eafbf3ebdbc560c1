/*
 * Runs a windowed forward FFT over Count points held in separate real and imaginary vectors. The
 * loaders set Count from the input length and fill the source. Execute multiplies the real parts
 * by the window weights, copies the imaginary parts and calls FFFTProc in place on the result
 * arrays. Optional stabilising then combines each lower-half bin with the value it had after the
 * previous Execute. Raw getters cover all Count bins; the other getters accept only bins
 * 0..Count/2-1.
 */
#include "audio/wave_fft.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/fft_procs.h"
#include "audio/fft_window.h"

namespace {
// Repeated division by the radix: 8 with radix 2 goes 8, 4, 2, 1 and is accepted, while 12 stops
// at 3 and is refused. The count 1 is accepted for any radix. Radix 1 is handled apart because
// dividing by 1 would never end the loop.
bool IsPowerOf(long long n, int radix) {
  if (n < 1) return false;
  if (radix == 1) return n == 1;
  while (n % radix == 0) n /= radix;
  return n == 1;
}
}  // namespace

// FCount starts at 0, so Resize(2) always sizes every array here.
TWaveFFT::TWaveFFT() : FFFTProc(SplitRadixFFT) { Resize(2); }

void TWaveFFT::SetCount(int n) {
  if (n < 0) throw TFFTCountError(kMsgNegativeCount);
  if (FRadix > 0 && !IsPowerOf(n, FRadix)) throw TFFTCountError(kMsgCountNotPowerOfRadix);
  Resize(n);
}

void TWaveFFT::Resize(int n) {
  // With an unchanged count the arrays, the stabilising history and the cached weights are all
  // kept as they are.
  if (n == FCount) return;
  FCount = n;
  for (auto* v : {&FSourceRe, &FSourceIm, &FWindow, &FResultRe, &FResultIm, &FBeforeResultRe, &FBeforeResultIm})
    v->resize(n);
  FWeightsValid = false;
}

void TWaveFFT::SetWindowType(TWindowType type) {
  FWindowType = type;
  FWeightsValid = false;
}

template <typename T>
static void LoadReal(TWaveFFT& fft, std::span<const T> data, double offset) {
  fft.SetCount(static_cast<int>(data.size()));
  for (size_t i = 0; i < data.size(); ++i) fft.SetSourceData(static_cast<int>(i), data[i] - offset);
}

void TWaveFFT::SetSourceByArray(std::span<const uint8_t> data) {
  // Unsigned bytes are centred on 128, so byte 128 loads as 0.0 and byte 0 as -128.0.
  LoadReal(*this, data, 128.0);
  std::fill(FSourceIm.begin(), FSourceIm.end(), 0.0);
}
void TWaveFFT::SetSourceByArray(std::span<const int16_t> data) {
  LoadReal(*this, data, 0.0);
  std::fill(FSourceIm.begin(), FSourceIm.end(), 0.0);
}
void TWaveFFT::SetSourceByArray(std::span<const int32_t> data) {
  LoadReal(*this, data, 0.0);
  std::fill(FSourceIm.begin(), FSourceIm.end(), 0.0);
}
void TWaveFFT::SetSourceByArray(std::span<const double> data) {
  // Doubles are copied directly, skipping the per-index range check.
  SetCount(static_cast<int>(data.size()));
  std::copy(data.begin(), data.end(), FSourceRe.begin());
  std::fill(FSourceIm.begin(), FSourceIm.end(), 0.0);
}

void TWaveFFT::SetSourceByArrayEx(std::span<const TComplex> data) {
  SetCount(static_cast<int>(data.size()));
  for (size_t i = 0; i < data.size(); ++i) {
    FSourceRe[i] = data[i].Re;
    FSourceIm[i] = data[i].Im;
  }
}

void TWaveFFT::SetCustomWeightWindow(std::span<const double> weights) {
  // Fewer weights than Count leave the remaining window values unchanged; extra weights are
  // ignored.
  const size_t n = std::min(weights.size(), FWindow.size());
  std::copy_n(weights.begin(), n, FWindow.begin());
}

void TWaveFFT::GetWeightWindow(double* buffer, int n, TWindowType type) const {
  // The custom window holds only FCount values, so n + 1 points must fit: n may be at most FCount
  // - 1.
  if (type == wtCUSTOM && n + 1 > FCount) throw TFFTRangeError(kMsgOutOfRange);
  FillWeightWindow(buffer, n, type, FWindow.data());
}

const std::vector<double>& TWaveFFT::Weights() {
  // The custom window is returned as stored and is never cached.
  if (FWindowType == wtCUSTOM) return FWindow;
  if (!FWeightsValid) {
    FWeights.resize(FCount);
    // FCount - 1 is passed because FillWeightWindow fills n + 1 points.
    if (FCount > 0) FillWeightWindow(FWeights.data(), FCount - 1, FWindowType);
    FWeightsValid = true;
  }
  return FWeights;
}

void TWaveFFT::Execute() {
  const std::vector<double>& w = Weights();
  for (int i = 0; i < FCount; ++i) {
    FResultRe[i] = FSourceRe[i] * w[i];
    FResultIm[i] = FSourceIm[i];
  }
  FFFTProc(FCount, FResultRe.data(), FResultIm.data());
  // Only bins below Count/2 are stabilised. Each component becomes the RMS of its current and
  // previous value, which also makes it non-negative. For example, 3 now and 4 before gives
  // sqrt(25) × 0.7071 ≈ 3.54.
  if (FStabilize) {
    constexpr double kInvSqrt2 = 0.70710678118654752440;
    for (int i = 0; i < FCount / 2; ++i) {
      FResultRe[i] = std::sqrt(FResultRe[i] * FResultRe[i] + FBeforeResultRe[i] * FBeforeResultRe[i]) * kInvSqrt2;
      FResultIm[i] = std::sqrt(FResultIm[i] * FResultIm[i] + FBeforeResultIm[i] * FBeforeResultIm[i]) * kInvSqrt2;
      FBeforeResultRe[i] = FResultRe[i];
      FBeforeResultIm[i] = FResultIm[i];
    }
  }
}

double TWaveFFT::QueryFrequency(int i) const {
  // With Count 8, indexes 0..3 map to bins 0..3 and indexes 4..7 map to -4..-1. At 44100 Hz, index
  // 1 is 5512.5 Hz and index 7 is -5512.5 Hz.
  const int k = i <= FCount / 2 - 1 ? i : i - FCount;
  return k * FSamplingRate / FCount;
}

float TWaveFFT::QueryIndex(double frequency) const {
  // With Count 1024 at 44100 Hz, 1000 Hz gives about 23.22. Negative frequencies, and those above
  // bin Count/2 - 1, give NaN.
  const double index = FCount * frequency / FSamplingRate;
  if (index < 0.0 || index > FCount / 2 - 1) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(index);
}

void TWaveFFT::CheckHalf(int i) const {
  if (i < 0 || i > FCount / 2 - 1) throw TFFTRangeError(kMsgOutOfRange);
}

void TWaveFFT::CheckFull(int i) const {
  if (i < 0 || i > FCount - 1) throw TFFTRangeError(kMsgOutOfRange);
}

double TWaveFFT::GetSourceData(int i) const {
  CheckFull(i);
  return FSourceRe[i];
}

void TWaveFFT::SetSourceData(int i, double v) {
  CheckFull(i);
  FSourceRe[i] = v;
}

TComplex TWaveFFT::GetResultRaw(int i) const {
  CheckFull(i);
  return {FResultRe[i], FResultIm[i]};
}

void TWaveFFT::SetResultRaw(int i, TComplex c) {
  CheckFull(i);
  FResultRe[i] = c.Re;
  FResultIm[i] = c.Im;
}

double TWaveFFT::GetResultReal(int i) const {
  CheckHalf(i);
  return FResultRe[i];
}

double TWaveFFT::GetResultImaginary(int i) const {
  CheckHalf(i);
  return FResultIm[i];
}

double TWaveFFT::GetResultAmplitude(int i) const { return std::sqrt(GetResultPower(i)); }

double TWaveFFT::GetResultPower(int i) const {
  CheckHalf(i);
  return FResultRe[i] * FResultRe[i] + FResultIm[i] * FResultIm[i];
}

double TWaveFFT::GetResultPhase(int i) const {
  CheckHalf(i);
  return std::atan2(FResultIm[i], FResultRe[i]);
}

TFFTElement TWaveFFT::GetResultSpectram(int i) const {
  return {QueryFrequency(i), GetResultAmplitude(i), GetResultPhase(i), GetResultRaw(i)};
}

void TWaveFFT::GetResultToArray(std::span<TComplex> out) const {
  const size_t n = std::min(out.size(), static_cast<size_t>(std::max(0, FCount / 2)));
  for (size_t i = 0; i < n; ++i) out[i] = {FResultRe[i], FResultIm[i]};
}
