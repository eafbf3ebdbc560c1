#pragma once
// Inverse Fourier transform of a one-sided spectrum: Count complex points
// (bins 0..Count-1) become 2 x Count real samples. The Nyquist bin is taken as
// zero and the upper half as the mirror image of the lower half.
// Not thread-safe; one instance per user.

#include <cstdint>
#include <span>
#include <vector>

#include "audio/fft_types.h"

class TWaveIFFT {
 public:
  TWaveIFFT();

  int Count() const { return FCount; }
  // Any non-negative count; sizes the source to Count and the results to 2 x Count.
  void SetCount(int n);
  bool MutingCoef() const { return FMutingCoef; }
  // When on, the real results are divided once more by 2 x Count.
  void SetMutingCoef(bool on) { FMutingCoef = on; }
  int Radix() const { return FRadix; }
  void SetRadix(int radix) { FRadix = radix; }

  TFFTProcedure FIFFTProc;

  // Copy Count points (as many as given, at most Count) into the source.
  void SetSourceByArray(std::span<const TComplex> data);
  void SetSourceComplex(std::span<const double> re, std::span<const double> im);
  void SetSourcePolar(std::span<const double> amplitudes, std::span<const double> phases);
  TComplex GetSourceData(int i) const;
  void SetSourceData(int i, TComplex c);

  void Execute();

  double GetResultDouble(int i) const;
  int32_t GetResultInteger(int i) const;
  int16_t GetResultSmallInt(int i) const;
  uint8_t GetResultByte(int i) const;
  // Fill the destination with as many of the 2 x Count results as it holds.
  void GetResultToArray(std::span<double> out) const;
  void GetResultToArray(std::span<int32_t> out) const;
  void GetResultToArray(std::span<int16_t> out) const;
  void GetResultToArray(std::span<uint8_t> out) const;

 private:
  void CheckSource(int i) const;
  void CheckResult(int i) const;

  int FCount = 0;
  bool FMutingCoef = false;
  int FRadix = 2;
  std::vector<double> FSourceRe, FSourceIm;
  std::vector<double> FResultRe, FResultIm;
};
