#include "http/bounded_task_queue.h"

TBoundedTaskQueue::TBoundedTaskQueue(size_t threads, size_t maxWaiting) : FMaxWaiting(maxWaiting) {
  for (size_t i = 0; i < threads; ++i) FThreads.emplace_back([this] { Work(); });
}

TBoundedTaskQueue::~TBoundedTaskQueue() { shutdown(); }

void TBoundedTaskQueue::enqueue(std::function<void()> fn) {
  std::unique_lock lock(FLock);
  FChanged.wait(lock, [this] { return FShutdown || FWaiting.size() < FMaxWaiting; });
  // After shutdown the connection still runs, so its socket is closed.
  FWaiting.push_back(std::move(fn));
  FChanged.notify_all();
}

void TBoundedTaskQueue::shutdown() {
  {
    std::lock_guard lock(FLock);
    FShutdown = true;
  }
  FChanged.notify_all();
  for (std::thread& t : FThreads)
    if (t.joinable()) t.join();
  // Connections queued after the threads ended: run here so their sockets close.
  std::deque<std::function<void()>> rest;
  {
    std::lock_guard lock(FLock);
    rest.swap(FWaiting);
  }
  for (auto& fn : rest) {
    try {
      fn();
    } catch (...) {
    }
  }
}

void TBoundedTaskQueue::Work() {
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock lock(FLock);
      FChanged.wait(lock, [this] { return FShutdown || !FWaiting.empty(); });
      if (FWaiting.empty()) return;
      fn = std::move(FWaiting.front());
      FWaiting.pop_front();
    }
    FChanged.notify_all();
    try {
      fn();
    } catch (...) {
      // A connection's failure ends that connection only.
    }
  }
}
