#pragma once
// A bank of peaking-equaliser bands (constant-bandwidth biquads). Band settings
// come from any thread through atomics; the processing thread redesigns the
// filters at the start of the next block, keeping each band's history.

#include <array>
#include <atomic>

#include "audio/engine/channel_effect.h"
#include "audio/engine/iir_sections.h"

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
  void Redesign();

  std::array<TBandSettings, MaxBands> FSettings;
  // Each band's section keeps its history while it is flat (not run).
  std::array<TIIRSection, MaxBands> FBands;
  // The bands that are not flat, in band order (processing thread).
  std::array<TIIRSection*, MaxBands> FActive{};
  size_t FActiveCount = 0;
  std::atomic<unsigned> FVersion{0};
  unsigned FDesigned = ~0u;
};
