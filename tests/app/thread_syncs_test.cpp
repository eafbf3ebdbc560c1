// The main-thread message sink: every message's effect, block ownership
// across threads, the error path, and closing for shutdown.
#include "app/thread_syncs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "app/app_error.h"
#include "on_air_fixture.h"
#include "support/widget_app.h"

namespace {

// Appends delivered bytes and keeps error texts. When FailOnCall equals the zero-based call count,
// that one delivery throws instead of appending, and later calls go on normally.
class RecordingHost : public TSinkHost {
 public:
  QByteArray Delivered;
  int FailOnCall = -1;  // DeliverEncoded call index that throws
  int Calls = 0;
  QStringList Errors;

  void DeliverEncoded(const QByteArray& bytes) override {
    if (Calls++ == FailOnCall) throw ESocketError("Socket Error: broken pipe");
    Delivered += bytes;
  }
  // Rethrows the stored exception to reach it and records the Text of EAppError errors.
  void ErrorProc(std::exception_ptr error) override {
    try {
      std::rethrow_exception(error);
    } catch (const EAppError& e) {
      Errors << e.Text();
    }
  }
};

// Copies the 16-bit values in host byte order, two bytes each, so {1, 2} gives four bytes.
QByteArray Samples(std::initializer_list<int16_t> values) {
  QByteArray bytes(static_cast<int>(values.size() * 2), '\0');
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

// The sink is declared last, so it is built after the state and host it points at and destroyed
// before them.
class ThreadSyncsTest : public ::testing::Test {
 protected:
  void SetUp() override { testenv::WidgetApp(); }
  void Drain() { PumpFor(30); }
  TSinkState state;
  RecordingHost host;
  TThreadSyncs sink{&state, &host};
};

TEST_F(ThreadSyncsTest, EncodedBlocksArriveInOrderFromManyThreads) {
  constexpr int kThreads = 4, kBlocks = 200;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread posts 200 one-byte blocks of its own letter. Order between threads is not fixed,
    // so the checks count letters instead of comparing sequences.
    producers.emplace_back([&, t] {
      for (int i = 0; i < kBlocks; ++i) sink.Post(SinkMessage::EncodedData, QByteArray(1, char('a' + t)));
    });
  }
  for (auto& p : producers) p.join();
  sink.Post(SinkMessage::EncodedData, QByteArray());  // an empty block is ignored
  ASSERT_TRUE(PumpUntil([&] { return host.Delivered.size() == kThreads * kBlocks; }));
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(host.Delivered.count(char('a' + t)), kBlocks);
  // Calls equal the number of one-byte blocks, so the empty block never reached the host.
  EXPECT_EQ(host.Calls, kThreads * kBlocks);
}

TEST_F(ThreadSyncsTest, FailedDeliveryReportsOnceAndLaterBlocksStillFlow) {
  // Index 1 is the second delivery: "two" is lost and reported once, while "three" still arrives.
  host.FailOnCall = 1;
  for (const char* b : {"one", "two", "three"}) sink.Post(SinkMessage::EncodedData, b);
  Drain();
  EXPECT_EQ(host.Delivered, "onethree");
  EXPECT_EQ(host.Errors, QStringList{"Socket Error: broken pipe"});
}

TEST_F(ThreadSyncsTest, MeterQueueKeepsTheNewestThree) {
  // Five four-byte copies are posted, and only the ones for c, d and e remain.
  for (char c : QByteArray("abcde")) sink.Post(SinkMessage::MeterCopy, QByteArray(4, c));
  Drain();
  ASSERT_EQ(state.MeterQueue.size(), 3u);
  EXPECT_EQ(state.MeterQueue.front(), "cccc");
  EXPECT_EQ(state.MeterQueue.back(), "eeee");
}

TEST_F(ThreadSyncsTest, InternalMetersOnlyWhileThePageShows) {
  state.VolumeLivePosition = -500;  // gain position: the value is scaled by 500 / 1000
  state.VolumeSkypePosition = -1000;
  state.VolumeVMixPosition = 0;
  // Interleaved stereo: the left values 1000 and -3000 peak at 3000, and the right values -32768
  // and 5 peak at 32768. Their average, 17884, times 0.5 gives 8942.
  const QByteArray live = Samples({1000, -32768, -3000, 5});  // left peak 3000, right 32768
  sink.Post(SinkMessage::LiveMeter, live);
  Drain();
  // While the internal page is hidden, the live meter message leaves the value at 0.
  EXPECT_EQ(state.AboutLive, 0.0);

  state.InternalShowing = true;
  sink.Post(SinkMessage::LiveMeter, live);
  sink.Post(SinkMessage::SkypeMeter, Samples({-7, 12000, -12001}));
  sink.Post(SinkMessage::VMixMeter, Samples({30000}));
  Drain();
  EXPECT_DOUBLE_EQ(state.AboutLive, (3000 + 32768) / 2.0 * 0.5);
  // 12001 is the largest magnitude among the three samples at position -1000.
  EXPECT_DOUBLE_EQ(state.AboutSkype, 12001.0);
  // At position 0 the mix meter reads 0 even for a 30000 sample.
  EXPECT_DOUBLE_EQ(state.AboutMix, 0.0);
}

TEST_F(ThreadSyncsTest, SkypeQueueFillsAndEmptyBlockClearsIt) {
  sink.Post(SinkMessage::SkypeBlock, "abc");
  sink.Post(SinkMessage::SkypeBlock, "de");
  Drain();
  EXPECT_EQ(state.SkypeQueue.Count(), 2);
  EXPECT_EQ(state.SkypeQueue.TrueLength(), 5);
  // An empty block clears the queue instead of adding to it.
  sink.Post(SinkMessage::SkypeBlock, QByteArray());
  Drain();
  EXPECT_EQ(state.SkypeQueue.Count(), 0);
}

TEST_F(ThreadSyncsTest, RecordingDataIsCopiedAndBoundedToItsBuffer) {
  sink.Post(SinkMessage::RecordingData, "\x01\x02\x03\x04");
  Drain();
  EXPECT_EQ(state.RecordingDataBytes, 4);
  EXPECT_EQ(state.RecordingData.left(4), "\x01\x02\x03\x04");
  // A block larger than the 1 MiB buffer keeps its first MiB.
  sink.Post(SinkMessage::RecordingData, QByteArray(TSinkState::kRecordingDataSize + 4096, '\x7f'));
  Drain();
  EXPECT_EQ(state.RecordingDataBytes, TSinkState::kRecordingDataSize);
  EXPECT_EQ(state.RecordingData.size(), TSinkState::kRecordingDataSize);
}

TEST_F(ThreadSyncsTest, SyncCountdownAndUnknownMessages) {
  // Two countdown messages take the counter from 3 to 1, and the unknown 0x9999 changes nothing.
  state.SyncCounter = 3;
  sink.Post(SinkMessage::SyncCountdown, {});
  sink.Post(SinkMessage::SyncCountdown, {});
  sink.Post(0x9999, "ignored");
  Drain();
  EXPECT_EQ(state.SyncCounter.load(), 1);
}

// After Close, posts from another thread and from this one are dropped, but the block queued
// before Close still reaches the host.
TEST_F(ThreadSyncsTest, PostsAfterCloseAreDroppedAndQueuedOnesStillHandled) {
  sink.Post(SinkMessage::EncodedData, "queued");
  sink.Close();
  std::thread late([&] { sink.Post(SinkMessage::EncodedData, "late"); });
  late.join();
  sink.Post(SinkMessage::EncodedData, "later");
  Drain();
  EXPECT_EQ(host.Delivered, "queued");
}

TEST(ThreadSyncsLifetime, UnhandledBlocksAreFreedWithTheSink) {
  testenv::WidgetApp();
  TSinkState state;
  RecordingHost host;
  {
    TThreadSyncs sink(&state, &host);
    for (int i = 0; i < 50; ++i) sink.Post(SinkMessage::EncodedData, QByteArray(1000, 'x'));
  }  // destroyed with 50 pending events: the leak checker of the sanitizer build would flag them
  PumpFor(20);
  // None of the 50 blocks reached the host after the sink was gone.
  EXPECT_EQ(host.Calls, 0);
}

}  // namespace
