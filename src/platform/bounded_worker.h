#pragma once
// A worker thread fed through a bounded queue: the hand-off between a thread
// that must never wait (the capture thread, the main thread) and one that may
// block (on a child's pipe, an encoder library, a server).
//
// Overflow: an item that would take the queue past its capacity is refused
// whole and counted in Dropped(); what is already queued is never touched. A
// stalled consumer thus costs a gap in the data, never memory or the
// producer's time. Capacity is in the units of `cost` (bytes for byte
// blocks, one per item otherwise); with `inFlightCounts` the item being
// consumed still takes its room until the consumer returns ("one at a time").
//
// The consumer runs on the worker thread, one item after another. An
// exception it throws is counted in Failures() and the next item follows:
// nothing leaves the thread. It returns false when it can take nothing more
// (its output is gone): the queue is then dropped, later items are refused
// and the thread ends.
//
// Push and the queries: any thread. Start, RequestStop, WaitEnded, Stop and
// the destructor: one controlling thread. Header-only and free of Qt, so
// that libpavona.so could carry it too.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

template <typename T>
class TBoundedWorker {
 public:
  using Consumer = std::function<bool(T& item)>;
  using CostOf = size_t (*)(const T& item);

  explicit TBoundedWorker(size_t capacity, CostOf cost = nullptr, bool inFlightCounts = false)
      : FCapacity(capacity), FCost(cost), FInFlightCounts(inFlightCounts) {}
  // Stops without draining.
  ~TBoundedWorker() { Stop(false); }
  TBoundedWorker(const TBoundedWorker&) = delete;
  TBoundedWorker& operator=(const TBoundedWorker&) = delete;

  // Starts the thread (a previous run is stopped, drained, first) and resets
  // the counters. `onEnd` runs on the worker thread as its last act, however
  // the run ends (for closing what the consumer wrote to).
  void Start(Consumer consumer, std::function<void()> onEnd = {}) {
    Stop(true);
    {
      std::lock_guard lock(FLock);
      FAccepting = FRunning = true;
      FStopRequested = FDrain = false;
      FDropped = FFailures = 0;
    }
    FThread = std::thread(&TBoundedWorker::Loop, this, std::move(consumer), std::move(onEnd));
  }

  // Any thread; never waits for the consumer. False when the item was
  // refused: not running, stopping, or no room.
  bool Push(T item) {
    const size_t cost = CostFor(item);
    {
      std::lock_guard lock(FLock);
      const size_t used = FQueued + (FInFlightCounts ? FInFlight : 0);
      if (!FAccepting || cost > FCapacity || used > FCapacity - cost) {
        FDropped += cost;
        return false;
      }
      FQueue.emplace_back(std::move(item), cost);
      FQueued += cost;
    }
    FWake.notify_one();
    return true;
  }

  // Refuses further items and lets the thread end: with `drain` after what
  // is queued, otherwise after the item in hand (the rest is dropped).
  // Does not wait.
  void RequestStop(bool drain) {
    {
      std::lock_guard lock(FLock);
      FAccepting = false;
      FDrain = FStopRequested ? FDrain && drain : drain;  // a stop without draining wins
      FStopRequested = true;
    }
    FWake.notify_one();
  }

  // Waits at most `timeout` for the thread to end; true when it has (or never ran).
  bool WaitEnded(std::chrono::milliseconds timeout) {
    std::unique_lock lock(FLock);
    return FEndedWake.wait_for(lock, timeout, [this] { return !FRunning; });
  }

  // RequestStop, then waits for the thread and joins it.
  void Stop(bool drain = true) {
    if (!FThread.joinable()) return;
    RequestStop(drain);
    FThread.join();
  }

  // Started, and the thread has not ended yet.
  bool Running() const {
    std::lock_guard lock(FLock);
    return FRunning;
  }
  // An item is queued or being consumed.
  bool Busy() const {
    std::lock_guard lock(FLock);
    return !FQueue.empty() || FConsuming;
  }
  size_t QueuedCost() const {
    std::lock_guard lock(FLock);
    return FQueued;
  }
  // Cost of the items refused or dropped since Start.
  uint64_t Dropped() const {
    std::lock_guard lock(FLock);
    return FDropped;
  }
  // Exceptions the consumer threw since Start.
  uint64_t Failures() const {
    std::lock_guard lock(FLock);
    return FFailures;
  }

 private:
  size_t CostFor(const T& item) const { return FCost ? FCost(item) : 1; }

  // Worker thread.
  void Loop(Consumer consumer, std::function<void()> onEnd) {
    for (;;) {
      T item;
      {
        std::unique_lock lock(FLock);
        FWake.wait(lock, [this] { return !FQueue.empty() || FStopRequested; });
        if (FStopRequested && (!FDrain || FQueue.empty())) {
          DropQueueLocked();
          break;
        }
        item = std::move(FQueue.front().first);
        FInFlight = FQueue.front().second;
        FQueued -= FInFlight;
        FQueue.pop_front();
        FConsuming = true;
      }
      bool more = true;
      bool failed = false;
      try {
        more = consumer(item);
      } catch (...) {
        failed = true;
      }
      std::lock_guard lock(FLock);
      FInFlight = 0;
      FConsuming = false;
      if (failed) ++FFailures;
      if (!more) {
        FAccepting = false;
        DropQueueLocked();
        break;
      }
    }
    if (onEnd) {
      try {
        onEnd();
      } catch (...) {
        std::lock_guard lock(FLock);
        ++FFailures;
      }
    }
    {
      std::lock_guard lock(FLock);
      FAccepting = false;
      FRunning = false;
    }
    FEndedWake.notify_all();
  }

  void DropQueueLocked() {
    FDropped += FQueued;
    FQueue.clear();
    FQueued = 0;
  }

  const size_t FCapacity;
  const CostOf FCost;
  const bool FInFlightCounts;

  mutable std::mutex FLock;
  std::condition_variable FWake;       // an item or a stop request is there
  std::condition_variable FEndedWake;  // the thread has ended
  std::deque<std::pair<T, size_t>> FQueue;
  size_t FQueued = 0;    // cost of the queued items
  size_t FInFlight = 0;  // cost of the item being consumed
  bool FConsuming = false;
  bool FAccepting = false;
  bool FStopRequested = false;
  bool FDrain = false;
  bool FRunning = false;  // started, and the thread has not ended
  uint64_t FDropped = 0;
  uint64_t FFailures = 0;
  std::thread FThread;  // last: the thread sees every other member built
};

// Blocks of bytes, bounded by their total size.
using TByteBlock = std::vector<uint8_t>;
inline size_t ByteBlockSize(const TByteBlock& block) { return block.size(); }
