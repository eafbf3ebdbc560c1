/*
 * Automatic gain control. Setters store parameters under a lock and flag them as new. Process
 * adopts them at block start, measures the block's peak and moves the gain towards target/peak: it
 * cuts at once when the block is too loud, and rises slowly only after a delay.
 */
#include "audio/engine/dynamic_amplifier.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/engine/sample_clamp.h"

TDampParams TDynamicAmplifier::GetParameters() const {
  std::lock_guard lock(FLock);
  TDampParams p = FParams;
  p.fGain = static_cast<float>(FGain);
  return p;
}

void TDynamicAmplifier::SetParameters(const TDampParams& p) {
  std::lock_guard lock(FLock);
  FParams = p;
  FNew = true;
}

double TDynamicAmplifier::CurrentGain() const {
  std::lock_guard lock(FLock);
  return FGain;
}

void TDynamicAmplifier::Process(int16_t* data, size_t frames) {
  if (frames == 0) return;
  double gain;
  {
    std::lock_guard lock(FLock);
    if (FNew) {
      FActive = FParams;
      // New parameters restart the gain from fGain and reset the delay timer.
      FGain = std::clamp(static_cast<double>(FParams.fGain), 0.0, kMaxGain);
      FBelowSeconds = 0.0;
      FNew = false;
    }
    gain = FGain;
  }
  const size_t samples = frames * 2;
  int peakInt = 0;
  for (size_t i = 0; i < samples; ++i) peakInt = std::max(peakInt, std::abs(static_cast<int>(data[i])));
  const double peak = peakInt / 32768.0;
  const double seconds = static_cast<double>(frames) / 44100.0;
  const double target = std::clamp(static_cast<double>(FActive.fTarget), 0.0, 1.0);

  double next = gain;
  // Blocks at or below fQuiet, or fully silent, leave the gain and the delay timer unchanged.
  if (peak > FActive.fQuiet && peak > 0.0) {
    // Target 0.707 and peak 0.25 want 2.83, capped at kMaxGain.
    const double wanted = std::min(target / peak, kMaxGain);
    if (wanted < gain) {
      next = wanted;
      FBelowSeconds = 0.0;
    } else {
      FBelowSeconds += seconds;
      if (FBelowSeconds >= FActive.fDelay) {
        // fRate of the distance per 100 ms, compounded over the block's length.
        const double rate = std::clamp(static_cast<double>(FActive.fRate), 0.0, 1.0);
        // A 1024-frame block (0.0232 s) at rate 0.1 keeps 0.9^0.232 ≈ 0.976 of the gap.
        const double keep = std::pow(1.0 - rate, seconds / 0.1);
        next = wanted - (wanted - gain) * keep;
      }
    }
  }

  // Ramp across the block; falling gain is never above the block's wanted gain.
  for (size_t f = 0; f < frames; ++f) {
    double g = gain + (next - gain) * static_cast<double>(f + 1) / static_cast<double>(frames);
    // A rising gain ramps to `next` by the last frame; a falling one is applied in full from the
    // first frame.
    if (next < gain) g = next;
    data[2 * f] = ClampSample(data[2 * f] * g);
    data[2 * f + 1] = ClampSample(data[2 * f + 1] * g);
  }
  std::lock_guard lock(FLock);
  // When parameters arrived during the block, the computed gain is dropped so their fGain takes
  // effect on the next block.
  if (!FNew) FGain = next;
}
