/*
 * Runs the conversion behind one worker thread. Request stores a message and two arguments in
 * fields guarded by FLock, wakes Run through FWake, and blocks on FDone until the worker stores
 * the result. Direct instead calls Handle on the calling thread while holding the same lock.
 * Handle maps each message to an FConversion call. A quit, whether kQuit or a failed kInitialize,
 * sets FEnded; after that both entry points return 0 without waiting, and the destructor posts
 * kQuit and joins.
 */
#include "pavona/main_thread.h"

#include <new>

TMainThread::TMainThread() : FThread([this] { Run(); }) {}

TMainThread::~TMainThread() {
  // If the worker has already ended, Request returns 0 at once, and Join still reaps the thread.
  Request(kQuit);
  Join();
}

int32_t TMainThread::Request(uint32_t message, uintptr_t arg1, uintptr_t arg2) {
  std::unique_lock<std::mutex> lock(FLock);
  // Once the worker is gone nobody would ever set FResultOK, so the wait below would never return.
  if (FEnded) return 0;
  FMessage = message;
  FArg1 = arg1;
  FArg2 = arg2;
  // Clearing this before posting keeps the wait from accepting the acknowledgement of the previous
  // request.
  FResultOK = false;
  FPending = true;
  FWake.notify_one();
  // The wait releases FLock, which lets Run take the message and later store the answer.
  FDone.wait(lock, [this] { return FResultOK; });
  return FResultValue;
}

int32_t TMainThread::Direct(uint32_t message, uintptr_t arg1, uintptr_t arg2) {
  std::lock_guard<std::mutex> lock(FLock);  // orders our work with the worker's
  if (FEnded) return 0;
  bool quit = false;
  try {
    // The quit flag Handle sets is discarded here, so Direct never ends the worker.
    return Handle(message, arg1, arg2, quit);
  } catch (...) {
    FConversion.Close();  // a conversion that failed half-way is dropped
    return 0;
  }
}

void TMainThread::Join() {
  if (FThread.joinable()) FThread.join();
}

void TMainThread::Run() {
  for (;;) {
    uint32_t message;
    uintptr_t arg1, arg2;
    {
      std::unique_lock<std::mutex> lock(FLock);
      // The predicate covers spurious wake-ups, and clearing FPending stops one message from being
      // handled twice.
      FWake.wait(lock, [this] { return FPending; });
      FPending = false;
      message = FMessage;
      arg1 = FArg1;
      arg2 = FArg2;
    }
    bool quit = false;
    int32_t result;
    try {
      result = Handle(message, arg1, arg2, quit);
    } catch (...) {
      // Nothing may leave the thread, and the caller is waiting: answer with
      // a failure. A conversion that failed half-way is dropped.
      FConversion.Close();
      // A failed kInitialize answers -1 and ends the thread; any other message answers 0 and the
      // thread keeps running.
      result = message == kInitialize ? -1 : 0;
      quit = message == kInitialize;
    }
    std::lock_guard<std::mutex> lock(FLock);
    FResultValue = result;
    FResultOK = true;
    // FEnded is set under the same lock as the result, so the next Request or Direct already sees
    // it.
    if (quit) FEnded = true;
    FDone.notify_all();
    if (quit) return;
  }
}

int32_t TMainThread::Handle(uint32_t message, uintptr_t arg1, uintptr_t arg2, bool& quit) {
  switch (message) {
    case kInitialize: {
      const int32_t r = FConversion.Open(reinterpret_cast<const WAVEFORMATEX*>(arg1),
                                         reinterpret_cast<const MPEGLAYER3WAVEFORMAT*>(arg2));
      // Open's result decides the thread's fate: 1 keeps it, while 0 or a negative value such as
      // -2 ends it after answering.
      quit = r <= 0;
      return r;
    }
    case kEncode:
      return FConversion.Encode(reinterpret_cast<const void*>(arg1), static_cast<int32_t>(arg2));
    case kFinish:
      return FConversion.Finish();
    case kClose:
      FConversion.Close();
      return 0;
    case kQuit:
      quit = true;
      return 0;
    default:
      return 0;  // not ours: ignored
  }
}
