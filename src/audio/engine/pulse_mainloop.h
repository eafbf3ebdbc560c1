#pragma once
// RAII owner of a libpulse threaded main loop, running from construction to
// destruction. Lock rules: every call on a context or stream of this loop is
// made with the loop locked (TPulseMainloop::Lock), except from the loop's own
// callbacks, which already run locked. The destructor must not run on the
// loop's thread, nor with the lock held.

#include <chrono>
#include <functional>
#include <stdexcept>

struct pa_threaded_mainloop;
struct pa_mainloop_api;

class TPulseMainloop {
 public:
  TPulseMainloop();  // throws std::runtime_error when the loop cannot start
  ~TPulseMainloop();
  TPulseMainloop(const TPulseMainloop&) = delete;
  TPulseMainloop& operator=(const TPulseMainloop&) = delete;

  pa_threaded_mainloop* get() const { return FLoop; }
  pa_mainloop_api* Api() const;
  void Signal();  // from a callback: wakes a thread in Wait
  void Wait();    // with the lock held: releases it until Signal
  // With the lock held: waits (releasing the lock) until `done` holds or the
  // time is up; a server that accepts a connection and then never answers
  // must not hang the caller. Returns `done()`.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  class Lock {
   public:
    explicit Lock(TPulseMainloop& loop);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    TPulseMainloop& FLoop;
  };

 private:
  pa_threaded_mainloop* FLoop = nullptr;
};
