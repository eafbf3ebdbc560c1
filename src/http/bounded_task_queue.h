#pragma once
// The HTTP server's connection pool: a fixed number of threads and a bounded
// queue of waiting connections. When the queue is full, the accepting thread
// waits for room, so further clients wait in the kernel's accept backlog
// instead of piling up threads or memory in the program.

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TBoundedTaskQueue : public httplib::TaskQueue {
 public:
  TBoundedTaskQueue(size_t threads, size_t maxWaiting);
  ~TBoundedTaskQueue() override;

  // Accepting thread: queues a connection, waiting while the queue is full.
  void enqueue(std::function<void()> fn) override;
  // Runs what is queued, then ends the threads.
  void shutdown() override;

 private:
  void Work();  // pool thread

  const size_t FMaxWaiting;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::function<void()>> FWaiting;
  bool FShutdown = false;
  std::vector<std::thread> FThreads;
};
