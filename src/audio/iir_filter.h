#pragma once
// One second-order Butterworth section (bilinear transform, pre-warped cut-off)
// that filters interleaved stereo 16-bit PCM in place. Used only on the
// capture thread once made ready.

#include <array>
#include <cstddef>
#include <cstdint>

enum class TIIRFilterType { iftLPF, iftHPF };

class TIIRFilter {
 public:
  TIIRFilter(TIIRFilterType type, double fc1, double fc2 = 0.0);

  // Computes the coefficients and restarts from silence: the input history
  // becomes not-a-number, which keeps the first two frames silent.
  void Ready();
  void Processing(int16_t* data, size_t frames);
  // True once two frames have passed since Ready: from the next frame on the
  // section computes every output.
  bool Warm() const;

  double Fc1() const { return Ffc1; }
  double Fc2() const { return Ffc2; }
  TIIRFilterType FilterType() const { return FFilterType; }
  const std::array<double, 3>& A() const { return a; }
  const std::array<double, 3>& B() const { return b; }
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }

 private:
  friend class TIIRCascader;  // runs whole cascades frame by frame on this state
  // History per channel: [0] now, [1] one frame back, [2] two frames back.
  std::array<std::array<double, 3>, 2> inp{};
  std::array<std::array<double, 3>, 2> oup{};
  double Ffc1;
  double Ffc2;
  TIIRFilterType FFilterType;
  std::array<double, 3> a{};
  std::array<double, 3> b{};
  int FTag = 0;
};
