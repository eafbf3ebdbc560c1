// The dead-air warning's tone on a real output device of a private PulseAudio
// daemon: both beeps are heard, at the level the file was made with.
#include "audio/warning_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "audio/engine/record_device.h"
#include "support/pulse_daemon.h"
#include "support/recent_samples.h"
#include "support/widget_app.h"

namespace {

// Converts to int before taking the absolute value so that -32768 yields 32768 instead of
// overflowing int16.
int PeakOf(const int16_t* s, size_t n) {
  int p = 0;
  for (size_t i = 0; i < n; ++i) p = std::max(p, std::abs(int(s[i])));
  return p;
}

// Treats the buffer as interleaved stereo and counts upward zero crossings on the left channel
// only. Each crossing is one cycle, so the result is crossings × 44100 / frames. For example, 44
// crossings over 4410 frames give 440 Hz.
double FrequencyOf(const int16_t* s, size_t n) {
  int crossings = 0;
  for (size_t f = 1; f < n / 2; ++f) crossings += s[(f - 1) * 2] < 0 && s[f * 2] >= 0;
  return crossings * 44100.0 / (n / 2);
}

}  // namespace

TEST(WarningSound, BothBeepsReachTheOutputDeviceAtTheirLevel) {
  testenv::WidgetApp();
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  std::mutex lock;
  std::condition_variable heard;
  int blocksFirst = 0, blocksSecond = 0, peak = 0;
  TRecentSamples recent;
  TRecordDevice monitor("loop.monitor", [&](const int16_t* s, size_t bytes) {
    // A window is analysed only when Add returns true. `bytes / 2` converts the callback's byte
    // count into 16-bit samples.
    if (!recent.Add(s, bytes / 2)) return;
    const double hz = FrequencyOf(recent.Data(), TRecentSamples::kSamples);
    std::lock_guard l(lock);
    // A block counts toward a beep only if it lies within 20 Hz of that beep's pitch. Other
    // blocks, such as silence or the change between tones, return early so they add nothing to the
    // peak.
    if (std::abs(hz - TWarningSound::kFirstHz) < 20)
      ++blocksFirst;
    else if (std::abs(hz - TWarningSound::kSecondHz) < 20)
      ++blocksSecond;
    else
      return;
    peak = std::max(peak, PeakOf(recent.Data(), TRecentSamples::kSamples));
    heard.notify_all();
  });
  TWarningSound sound;
  ASSERT_TRUE(sound.Play());
  std::unique_lock l(lock);
  // Waits up to six seconds until each tone has been heard in at least two blocks. The streamed
  // counts show which beep was missed.
  EXPECT_TRUE(
      heard.wait_for(l, std::chrono::seconds(6), [&] { return blocksFirst >= 2 && blocksSecond >= 2; }))
      << blocksFirst << " " << blocksSecond;
  // The loudest beep sample must be within 400 of kAmplitude scaled to the 16-bit full scale of
  // 32767.
  EXPECT_NEAR(peak, TWarningSound::kAmplitude * 32767, 400);
}
