#pragma once
// A stream whose samples a procedure makes on request, played on an output
// device: a feeder thread asks the procedure for 50 ms at a time and keeps
// about 150 ms queued ahead of the device. Without a sound server the feeder
// still runs in real time, so the procedure sees the same requests.
//
// The procedure runs on the feeder thread; it must not throw. Play, Stop and
// destruction are for the owner's thread; destruction waits for the feeder.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "audio/engine/output_stream.h"

class TProcedureStream {
 public:
  // Fills exactly `samples` interleaved stereo 16-bit samples at 44,100 Hz.
  using Procedure = std::function<void(int16_t* dst, size_t samples)>;

  explicit TProcedureStream(Procedure procedure, const std::string& device = {});
  ~TProcedureStream();
  TProcedureStream(const TProcedureStream&) = delete;
  TProcedureStream& operator=(const TProcedureStream&) = delete;

  void Play();
  void Stop();
  bool Playing() const;

 private:
  void Feed();  // feeder thread

  Procedure FProcedure;
  TOutputStream FOutput;
  mutable std::mutex FLock;
  std::condition_variable FWake;
  bool FPlaying = false;  // guarded by FLock
  bool FQuit = false;     // guarded by FLock
  std::thread FThread;
};
