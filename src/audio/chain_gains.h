#pragma once
// The per-block gain factors of the processing chain, computed once per block
// from the control positions.

#include <cstdint>

#include "audio/chain_controls.h"

struct TChainGains {
  double Live = 0, Internal = 0, Call = 0, VMix = 0;  // E, K, C, V
  double Master = 0;                                  // u
  double Monitor = 0;                                 // m: internal player to the local output
  bool MasterMuted = false;
  int LimiterThreshold = -1, GateThreshold = -1;      // -1 when switched off

  static TChainGains From(const TChainSettings& s);
  // Round(10^(−position/200) × 32767)
  static int Threshold(int position);
};
