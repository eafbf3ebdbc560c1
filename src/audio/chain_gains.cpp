/*
 * Turns control positions into linear gain factors and sample thresholds.
 */
#include "audio/chain_gains.h"

#include <cmath>

int TChainGains::Threshold(int position) {
  // Position 0 gives 32767; the gate default of 800 gives 10^−4 × 32767 ≈ 3.28, rounded to 3.
  return static_cast<int>(std::nearbyint(std::pow(10.0, -position / 200.0) * 32767.0));
}

TChainGains TChainGains::From(const TChainSettings& s) {
  TChainGains g;
  // Volume positions are non-positive; the default −500 at pre 0 gives 1 × 0.5 = 0.5.
  const double player = std::pow(10.0, -s.IntlPreScrollBar / 20.0) * (-s.VolumePlayer / 1000.0);
  // −5000 or below silences the monitor; −2000 multiplies it by 0.1.
  g.Monitor = s.InternalVolume <= -5000 ? 0.0 : player * std::pow(10.0, s.InternalVolume / 2000.0);
  g.MasterMuted = s.SpeedMasterMute;
  g.Master = std::pow(10.0, -s.MasterVolumeTrack / 2000.0);
  g.Live = s.SpeedLiveMute ? 0.0 : std::pow(10.0, -s.PreScrollBar / 20.0) * (-s.VolumeLive / 1000.0);
  // Either the player mute or the internal mute silences the internal source on air, but Monitor
  // still uses `player`.
  g.Internal = (s.SpeedPlayerMute || s.SpeedInternalMute) ? 0.0 : player;
  g.Call = s.SpeedSkypeMute ? 0.0 : std::pow(10.0, -s.ScrollDest / 200.0) * (-s.VolumeSkype / 1000.0);
  g.VMix = s.SpeedVMixMute ? 0.0 : std::pow(10.0, -s.ScrollVMix / 200.0) * (-s.VolumeVMix / 1000.0);
  g.LimiterThreshold = s.CheckLimitter ? Threshold(s.TrackLimitter) : -1;
  g.GateThreshold = s.CheckGate ? Threshold(s.TrackGate) : -1;
  return g;
}
