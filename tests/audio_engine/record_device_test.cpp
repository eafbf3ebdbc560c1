// The recording device against a private sound server: what the source plays
// reaches the callback complete, in order and in whole frames, as it arrives.
#include "audio/engine/record_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "support/pulse_daemon.h"

using namespace std::chrono_literals;

namespace {

// Frame n carries n (1..30000, then again from 1) on the left and its
// negative on the right: a lost, repeated or shifted byte shows.
int Code(uint64_t frame) { return static_cast<int>(frame % 30000) + 1; }

}  // namespace

TEST(RecordDevice, EveryFrameArrivesOnceInOrderInWholeFrameBlocks) {
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  qputenv("PULSE_SERVER", pulse.ServerAddress().toLocal8Bit());
  std::mutex lock;
  std::condition_variable grew;
  std::vector<int16_t> got;
  size_t oddBlocks = 0, largeBlocks = 0;
  TRecordDevice device("mic", [&](const int16_t* s, size_t bytes) {
    std::lock_guard l(lock);
    if (bytes % 4) ++oddBlocks;
    if (bytes > TRecordDevice::MaxBlockBytes) ++largeBlocks;
    got.insert(got.end(), s, s + bytes / 2);
    grew.notify_all();
  });
  for (int i = 0; i < 50 && device.CurrentState() != TRecordDevice::State::Capturing; ++i)
    std::this_thread::sleep_for(100ms);
  ASSERT_EQ(device.CurrentState(), TRecordDevice::State::Capturing);
  pulse.StartFeeding("mic", [](int16_t* out, size_t frames, uint64_t first) {
    for (size_t i = 0; i < frames; ++i) {
      out[2 * i] = static_cast<int16_t>(Code(first + i));
      out[2 * i + 1] = static_cast<int16_t>(-Code(first + i));
    }
  });
  std::unique_lock l(lock);
  // Half a second of the code after the silence that came before it.
  const auto enough = [&] {
    size_t start = 0;
    while (start < got.size() && got[start] == 0) start += 2;
    return got.size() >= start + 2 * 22050;
  };
  ASSERT_TRUE(grew.wait_for(l, 10s, enough));
  EXPECT_EQ(oddBlocks, 0u);
  EXPECT_EQ(largeBlocks, 0u);
  size_t f = 0;
  while (got[2 * f] == 0) ++f;
  const size_t firstCoded = f;
  int expected = got[2 * f];
  for (; 2 * f + 1 < got.size(); ++f) {
    ASSERT_EQ(got[2 * f], expected) << "frame " << f - firstCoded;
    ASSERT_EQ(got[2 * f + 1], -expected) << "frame " << f - firstCoded;
    expected = expected == 30000 ? 1 : expected + 1;
  }
  l.unlock();
  pulse.Stop();
}
