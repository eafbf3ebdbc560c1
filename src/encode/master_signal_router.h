#pragma once
// The one PCM sink the capture chain writes the on-air master signal to. It
// passes each block to the encoder's input and to the WAVE file, whichever
// are attached at that moment, so the chain can keep a single pointer for the
// program's lifetime while encoders and files come and go between broadcasts.
//
// WritePcm runs on the capture thread; attaching and detaching on the main
// thread. The lock is held only for pointer swaps and the (non-blocking)
// writes of the attached sinks.

#include <mutex>

#include "encode/pcm_sink.h"

class TMasterSignalRouter : public TPcmSink {
 public:
  void WritePcm(const void* data, size_t bytes) override;

  // nullptr detaches. After the call returns no block reaches the old sink.
  void SetEncoderInput(TPcmSink* sink);
  void SetWaveLog(TPcmSink* sink);

 private:
  std::mutex FLock;
  TPcmSink* FEncoder = nullptr;
  TPcmSink* FWave = nullptr;
};
