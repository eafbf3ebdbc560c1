#pragma once
// A bank of peaking-equaliser bands (constant-bandwidth biquads). Band settings
// come from any thread through atomics; the processing thread redesigns the
// filters at the start of the next block, keeping each band's history.

#include <array>
#include <atomic>

#include "audio/engine/channel_effect.h"

class TPeakingEqualizer : public TChannelEffect {
 public:
  static constexpr int MaxBands = 10;
  TPeakingEqualizer();

  // `bandwidth` in octaves (used when `q` is 0), `gainDb` boost (+) or cut (−).
  void SetBand(int band, double centerHz, double bandwidth, double q, double gainDb);
  void Process(int16_t* data, size_t frames) override;

 private:
  struct TBandSettings {
    std::atomic<double> center{1000.0}, bandwidth{2.5}, q{0.0}, gain{0.0};
    std::atomic<bool> used{false};
  };
  struct TBiquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1[2]{}, x2[2]{}, y1[2]{}, y2[2]{};
    bool flat = true;
  };
  void Redesign();

  std::array<TBandSettings, MaxBands> FSettings;
  std::array<TBiquad, MaxBands> FBands;
  std::atomic<unsigned> FVersion{0};
  unsigned FDesigned = ~0u;
};
