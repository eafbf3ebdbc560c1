#pragma once
// The library's worker thread. Every exported call that touches the
// conversion posts one request here and waits for its acknowledgement, so
// the conversion state is only ever touched by this thread.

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
  // Waits until the thread has actually ended.
  void Join();

  // Read only between requests (after Request returned).
  TAcmConversion& Conversion() { return FConversion; }

 private:
  void Run();
  // Runs on the worker. Sets `quit` when the thread should end afterwards.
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
