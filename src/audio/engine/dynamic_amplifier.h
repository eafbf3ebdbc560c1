#pragma once
// The dynamic amplifier used as the live input's automatic gain control: a
// smooth gain rider that brings the signal's level toward a target.
//
// How the parameters act (our design):
// - Level: the peak of each processed block, as a fraction of full scale.
// - fQuiet: a block whose peak is at or below it is treated as a pause; the
//   gain is held, so background noise between words is not pumped up.
// - fTarget: the wanted peak. The wanted gain of a block is fTarget / peak,
//   capped at kMaxGain.
// - Too loud (wanted gain below the current one): the gain falls to the wanted
//   gain at once, so the block's peak never exceeds the target.
// - Too quiet: once the signal has stayed below the target for fDelay seconds,
//   the gain rises toward the wanted gain by the fraction fRate of the
//   remaining distance per 100 ms of audio.
// - fGain: the current gain; setting the parameters sets it as the start.
// - lChannel: carried for callers; every channel is processed with one gain.
// A rising gain moves linearly from the old to the new value across the block,
// so the rise never steps; a falling gain applies to the whole block.
//
// Process runs on the recording thread; parameters may be set from any thread
// (they are published under a short lock, copied by the next block).

#include <mutex>

#include "audio/engine/channel_effect.h"

struct TDampParams {
  float fTarget = 1.0f;
  float fQuiet = 0.02f;  // about −34 dBFS
  float fRate = 0.01f;
  float fGain = 1.0f;
  float fDelay = 0.5f;   // seconds
  int lChannel = -1;     // all channels
};

class TDynamicAmplifier : public TChannelEffect {
 public:
  static constexpr double kMaxGain = 10.0;  // +20 dB

  TDampParams GetParameters() const;
  void SetParameters(const TDampParams& p);
  double CurrentGain() const;
  void Process(int16_t* data, size_t frames) override;

 private:
  mutable std::mutex FLock;  // guards FParams, FNew and FGain; held for copies only
  TDampParams FParams;
  bool FNew = true;
  // Recording thread.
  double FGain = 1.0;
  double FBelowSeconds = 0.0;
  TDampParams FActive;
};
