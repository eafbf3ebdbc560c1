#pragma once
// Every control value the processing chain reads, mirrored from the pages by
// the controls' change handlers (main thread) and read once per block by the
// capture thread. Positions are the controls' own positions; the chain turns
// them into gains. Initial values are the controls' form defaults.

#include <atomic>

struct TChainSettings {
  // Advance page
  int VolumeLive = -1000, VolumePlayer = -500, VolumeSkype = -500, VolumeVMix = -500;
  bool SpeedPlayerMute = false, SpeedSkypeMute = false, SpeedVMixMute = false;
  // The live mute shown on the Advance, Live effect and Internal pages.
  bool SpeedLiveMute = false;
  // Live effect page
  int PreScrollBar = 0;
  // Internal page
  int IntlPreScrollBar = 0, ScrollDest = 0, ScrollVMix = 0, InternalVolume = 0;
  bool SpeedInternalMute = false;
  bool InternalPlaying = false;  // the internal player's stream is playing
  // General page
  int MasterVolumeTrack = 0;
  bool SpeedMasterMute = false;
  // Tool page
  bool SpeedSubsonic = false;
  bool CheckLimitter = false, CheckGate = false;
  int TrackLimitter = 0, TrackGate = 800;
  bool ToolPageShowing = false;
  // Setup wizard
  bool WizardExists = false, RadioLisaPlayer = false, RadioLisaLive = false;
};

struct TChainControls {
  std::atomic<int> VolumeLive{-1000}, VolumePlayer{-500}, VolumeSkype{-500}, VolumeVMix{-500};
  std::atomic<bool> SpeedPlayerMute{false}, SpeedSkypeMute{false}, SpeedVMixMute{false};
  std::atomic<bool> SpeedLiveMute{false};
  std::atomic<int> PreScrollBar{0};
  std::atomic<int> IntlPreScrollBar{0}, ScrollDest{0}, ScrollVMix{0}, InternalVolume{0};
  std::atomic<bool> SpeedInternalMute{false};
  std::atomic<bool> InternalPlaying{false};
  std::atomic<int> MasterVolumeTrack{0};
  std::atomic<bool> SpeedMasterMute{false};
  std::atomic<bool> SpeedSubsonic{false};
  std::atomic<bool> CheckLimitter{false}, CheckGate{false};
  std::atomic<int> TrackLimitter{0}, TrackGate{800};
  std::atomic<bool> ToolPageShowing{false};
  std::atomic<bool> WizardExists{false}, RadioLisaPlayer{false}, RadioLisaLive{false};

  // Capture thread: the values for one block.
  TChainSettings Snapshot() const;
  // Main thread: sets every control at once (tests, settings load).
  void Assign(const TChainSettings& s);
};
