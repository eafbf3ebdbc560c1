#pragma once
// The five classic DirectX 8 effects with their documented default parameters:
// chorus (wet/dry 50, depth 10, feedback 25, 1.1 Hz sine, delay 16 ms, phase
// 90°), distortion (gain −18 dB, edge 15, post-EQ 2,400 Hz / 2,400 Hz wide,
// pre-low-pass 8,000 Hz), echo (wet/dry 50, feedback 50, 500 ms left and
// right, no pan swap), gargle (20 Hz triangle) and reverb (input gain 0 dB,
// reverb mix 0 dB, reverb time 1,000 ms, high-frequency ratio 0.001).

#include <memory>

#include "audio/engine/channel_effect.h"

enum class TDx8EffectType { Chorus = 0, Compressor = 1, Distortion = 2, Echo = 3, Flanger = 4, Gargle = 5,
                            I3dl2Reverb = 6, ParamEq = 7, Reverb = 8 };

// nullptr for the types the system does not use.
std::shared_ptr<TChannelEffect> MakeDx8Effect(TDx8EffectType type);
