#pragma once
// Forward Fourier transform of a block of samples, with a weighting window and
// optional stabilising (each bin averaged in power with its previous value).
// Not thread-safe; one instance per user.

#include <cstdint>
#include <span>
#include <vector>

#include "audio/fft_types.h"

class TWaveFFT {
 public:
  TWaveFFT();

  int Count() const { return FCount; }
  // Resizes every array. With Radix > 0 the count must be an integral power of
  // Radix, else TFFTCountError and nothing changes.
  void SetCount(int n);
  double SamplingRate() const { return FSamplingRate; }
  void SetSamplingRate(double rate) { FSamplingRate = rate; }
  bool Stabilize() const { return FStabilize; }
  void SetStabilize(bool on) { FStabilize = on; }
  TWindowType WindowType() const { return FWindowType; }
  void SetWindowType(TWindowType type);
  int Radix() const { return FRadix; }
  void SetRadix(int radix) { FRadix = radix; }

  TFFTProcedure FFFTProc;

  // Each sets Count to the length and loads the real parts; bytes are centred
  // on 128. Imaginary parts become 0.
  void SetSourceByArray(std::span<const uint8_t> data);
  void SetSourceByArray(std::span<const int16_t> data);
  void SetSourceByArray(std::span<const int32_t> data);
  void SetSourceByArray(std::span<const double> data);
  void SetSourceByArrayEx(std::span<const TComplex> data);
  // Weights for wtCUSTOM: the first Count values are taken.
  void SetCustomWeightWindow(std::span<const double> weights);
  // Fills buffer[0..n] with the n + 1 weights of the window for n + 1 points.
  void GetWeightWindow(double* buffer, int n, TWindowType type) const;

  void Execute();

  double QueryFrequency(int i) const;
  float QueryIndex(double frequency) const;

  double GetSourceData(int i) const;
  void SetSourceData(int i, double v);
  TComplex GetResultRaw(int i) const;
  void SetResultRaw(int i, TComplex c);
  double GetResultReal(int i) const;
  double GetResultImaginary(int i) const;
  double GetResultAmplitude(int i) const;
  double GetResultPower(int i) const;
  double GetResultPhase(int i) const;
  TFFTElement GetResultSpectram(int i) const;
  // Copies bins 0..Count/2 - 1 (as many as the destination holds).
  void GetResultToArray(std::span<TComplex> out) const;

 private:
  void CheckHalf(int i) const;
  void CheckFull(int i) const;
  void Resize(int n);
  const std::vector<double>& Weights();

  int FCount = 0;
  double FSamplingRate = 44100.0;
  bool FStabilize = false;
  TWindowType FWindowType = wtHANNING;
  int FRadix = 0;
  std::vector<double> FSourceRe, FSourceIm, FWindow;
  std::vector<double> FResultRe, FResultIm, FBeforeResultRe, FBeforeResultIm;
  // Weights of the current window type and count, rebuilt when either changes.
  std::vector<double> FWeights;
  bool FWeightsValid = false;
};
