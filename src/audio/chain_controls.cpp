/*
 * Copies every control between the atomic mirror and a plain settings struct, using one list of
 * field names so Snapshot and Assign always cover the same fields.
 */
#include "audio/chain_controls.h"

// A field added to both structs must be added here too, or neither copy carries it.
#define TV_CHAIN_FIELDS(X)                                                                                \
  X(VolumeLive) X(VolumePlayer) X(VolumeSkype) X(VolumeVMix) X(SpeedPlayerMute) X(SpeedSkypeMute)          \
  X(SpeedVMixMute) X(SpeedLiveMute) X(PreScrollBar) X(IntlPreScrollBar) X(ScrollDest) X(ScrollVMix)         \
  X(InternalVolume) X(SpeedInternalMute) X(InternalPlaying) X(MasterVolumeTrack) X(SpeedMasterMute)         \
  X(SpeedSubsonic) X(CheckLimitter) X(CheckGate) X(TrackLimitter) X(TrackGate) X(ToolPageShowing)          \
  X(WizardExists) X(RadioLisaPlayer) X(RadioLisaLive)

TChainSettings TChainControls::Snapshot() const {
  TChainSettings s;
// Relaxed loads: each field is read whole, but the snapshot is not one instant across all fields.
#define TV_LOAD(f) s.f = f.load(std::memory_order_relaxed);
  TV_CHAIN_FIELDS(TV_LOAD)
#undef TV_LOAD
  return s;
}

void TChainControls::Assign(const TChainSettings& s) {
#define TV_STORE(f) f.store(s.f, std::memory_order_relaxed);
  TV_CHAIN_FIELDS(TV_STORE)
#undef TV_STORE
}
