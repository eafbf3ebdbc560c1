#pragma once
// The library's worker thread. Opening and closing the conversion are posted
// here as requests, each waited for until acknowledged. Encoding runs on the
// caller's thread instead (Direct): a hand-off per 20 ms block would cost two
// thread switches each time. The exported calls are serialised, so the
// conversion is touched by one thread at a time, in order.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "pavona/acm_conversion.h"

class TMainThread {
 public:
  // Request numbers, as posted by the exported functions.
  enum : uint32_t {
    kInitialize = 0x8001,  // args: source format, destination format
    kEncode = 0x8002,      // args: data pointer, byte count
    kFinish = 0x8004,
    kClose = 0x8008,
    kQuit = 0x8080,
  };

  TMainThread();
  // Quits and joins the thread if it is still running.
  ~TMainThread();
  TMainThread(const TMainThread&) = delete;
  TMainThread& operator=(const TMainThread&) = delete;

  // Posts a request and blocks until the worker has handled it; returns its
  // result. Once the worker has ended (quit, failed initialise), returns 0
  // at once.
  int32_t Request(uint32_t message, uintptr_t arg1 = 0, uintptr_t arg2 = 0);
  // Handles a request on the calling thread, with Request's result and
  // failure handling (a failed request drops the conversion). For encode and
  // finish only; 0 once the worker has ended.
  int32_t Direct(uint32_t message, uintptr_t arg1 = 0, uintptr_t arg2 = 0);
  // Waits until the thread has actually ended.
  void Join();

  // Read only between requests (after Request or Direct returned).
  TAcmConversion& Conversion() { return FConversion; }

 private:
  void Run();
  // Runs on the worker (or the caller, for Direct). Sets `quit` when the
  // thread should end afterwards.
  int32_t Handle(uint32_t message, uintptr_t arg1, uintptr_t arg2, bool& quit);

  std::mutex FLock;
  std::condition_variable FWake;  // a request is pending
  std::condition_variable FDone;  // the request was acknowledged
  bool FPending = false;
  uint32_t FMessage = 0;
  uintptr_t FArg1 = 0;
  uintptr_t FArg2 = 0;
  bool FResultOK = false;
  int32_t FResultValue = 0;
  bool FEnded = false;
  TAcmConversion FConversion;
  std::thread FThread;  // last: starts after every other member exists
};
