// The bounded hand-off queue and its worker thread: what it refuses when
// full, how it stops, and that a failing consumer does not end it.
#include "platform/bounded_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// A one-way latch: Wait returns once Open has been called.
class TGate {
 public:
  void Open() {
    {
      std::lock_guard lock(FLock);
      FOpen = true;
    }
    FWake.notify_all();
  }
  void Wait() {
    std::unique_lock lock(FLock);
    FWake.wait(lock, [this] { return FOpen; });
  }

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  bool FOpen = false;
};

// Items the consumer saw, in order (written on the worker, read after Stop).
template <typename T>
struct TSeen {
  std::mutex Lock;
  std::vector<T> Items;
  void Add(const T& item) {
    std::lock_guard lock(Lock);
    Items.push_back(item);
  }
};

TEST(BoundedWorker, FullQueueRefusesTheNewItemAndKeepsTheQueued) {
  TBoundedWorker<TByteBlock> worker(10, ByteBlockSize);
  TGate entered, release;
  TSeen<size_t> seen;
  worker.Start([&](TByteBlock& block) {
    entered.Open();
    release.Wait();
    seen.Add(block.size());
    return true;
  });
  ASSERT_TRUE(worker.Push(TByteBlock(4)));
  entered.Wait();  // in the consumer's hands: it takes no room in the queue
  EXPECT_TRUE(worker.Push(TByteBlock(6)));
  EXPECT_TRUE(worker.Push(TByteBlock(4)));   // exactly full
  EXPECT_FALSE(worker.Push(TByteBlock(1)));  // one byte too many
  EXPECT_FALSE(worker.Push(TByteBlock(11)));
  EXPECT_EQ(worker.QueuedCost(), 10u);
  EXPECT_EQ(worker.Dropped(), 12u);
  EXPECT_TRUE(worker.Busy());
  release.Open();
  worker.Stop(true);
  EXPECT_EQ(seen.Items, (std::vector<size_t>{4, 6, 4}));
  EXPECT_FALSE(worker.Busy());
  EXPECT_FALSE(worker.Push(TByteBlock(1)));  // stopped
}

TEST(BoundedWorker, OneAtATimeCountsTheItemInHand) {
  TBoundedWorker<int> worker(1, nullptr, true);
  TGate entered, release;
  TSeen<int> seen;
  worker.Start([&](int& item) {
    if (item == 1) {
      entered.Open();
      release.Wait();
    }
    seen.Add(item);
    return true;
  });
  ASSERT_TRUE(worker.Push(1));
  entered.Wait();
  EXPECT_FALSE(worker.Push(2));  // the first is still being handled
  EXPECT_TRUE(worker.Busy());
  release.Open();
  while (worker.Busy()) std::this_thread::yield();
  EXPECT_TRUE(worker.Push(3));
  worker.Stop(true);
  EXPECT_EQ(seen.Items, (std::vector<int>{1, 3}));
  EXPECT_EQ(worker.Dropped(), 1u);
}

TEST(BoundedWorker, StopWhileFull) {
  for (const bool drain : {true, false}) {
    SCOPED_TRACE(drain ? "drain" : "discard");
    TBoundedWorker<int> worker(3);
    TGate entered, release, ended;
    TSeen<int> seen;
    worker.Start(
        [&](int& item) {
          if (item == 0) {
            entered.Open();
            release.Wait();
          }
          seen.Add(item);
          return true;
        },
        [&] { ended.Open(); });
    ASSERT_TRUE(worker.Push(0));
    entered.Wait();
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(worker.Push(i));
    EXPECT_FALSE(worker.Push(4));

    worker.RequestStop(drain);
    EXPECT_FALSE(worker.Push(5));                                  // stopping: refused even with room
    EXPECT_FALSE(worker.WaitEnded(std::chrono::milliseconds(0)));  // the consumer still holds item 0
    EXPECT_TRUE(worker.Running());
    release.Open();
    ended.Wait();
    worker.Stop(drain);
    EXPECT_FALSE(worker.Running());
    EXPECT_EQ(seen.Items, drain ? (std::vector<int>{0, 1, 2, 3}) : (std::vector<int>{0}));
    EXPECT_EQ(worker.Dropped(), drain ? 2u : 5u);
  }
}

TEST(BoundedWorker, ThrowingConsumerDoesNotEndTheThread) {
  TBoundedWorker<int> worker(10);
  TSeen<int> seen;
  int ends = 0;
  worker.Start(
      [&](int& item) {
        if (item == 1) throw std::runtime_error("receiver failed");
        if (item == 2) throw 42;  // not even an exception class
        seen.Add(item);
        return true;
      },
      [&] { ++ends; });
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(worker.Push(i));
  worker.Stop(true);
  EXPECT_EQ(seen.Items, (std::vector<int>{0, 3}));
  EXPECT_EQ(worker.Failures(), 2u);
  EXPECT_EQ(ends, 1);
}

TEST(BoundedWorker, ConsumerThatGivesUpEndsTheRunAndStartBeginsAnew) {
  TBoundedWorker<int> worker(10);
  TGate entered, release, ended;
  TSeen<int> seen;
  worker.Start(
      [&](int& item) {
        entered.Open();
        release.Wait();
        seen.Add(item);
        return false;  // its output is gone
      },
      [&] { ended.Open(); });
  ASSERT_TRUE(worker.Push(0));
  entered.Wait();
  ASSERT_TRUE(worker.Push(1));
  ASSERT_TRUE(worker.Push(2));
  release.Open();
  ended.Wait();
  EXPECT_FALSE(worker.Push(3));
  EXPECT_EQ(worker.Dropped(), 3u);                         // the two queued and the refused one
  EXPECT_TRUE(worker.WaitEnded(std::chrono::minutes(5)));  // ends without a Stop
  EXPECT_FALSE(worker.Running());
  EXPECT_EQ(seen.Items, std::vector<int>{0});

  worker.Start([&](int& item) {
    seen.Add(item);
    return true;
  });
  EXPECT_EQ(worker.Dropped(), 0u);
  EXPECT_TRUE(worker.Push(4));
  worker.Stop(true);
  EXPECT_EQ(seen.Items, (std::vector<int>{0, 4}));
}

}  // namespace
