#pragma once
// The live input's 10-band equaliser: on or off and one gain position per
// band, on whichever recording device is open. Main thread.

#include <array>

#include "audio/live_effect_slot.h"

class TPeakingEqualizer;
class TRecordDevice;

class TLiveEqualizer {
 public:
  static constexpr int kBands = 10;
  static constexpr double kBandCentres[kBands] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

  TLiveEqualizer();

  bool Enabled() const { return FSlot.Enabled(); }
  void SetEnabled(bool on) { FSlot.SetEnabled(on); }
  // Band `band` (0..9) at bar position `position`: −position dB (the bars
  // run from −12 at the top to +12 at the bottom).
  void SetPosition(int band, int position);
  int Position(int band) const { return FPositions.at(band); }
  bool Attached() const { return FSlot.Attached(); }
  void SetDevice(TRecordDevice* device) { FSlot.SetDevice(device); }

 private:
  void ApplyBands(TPeakingEqualizer& eq) const;

  std::array<int, kBands> FPositions{};
  TLiveEffectSlot FSlot;
};
