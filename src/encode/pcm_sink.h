#pragma once
// Where the master signal goes while on air: an encoder's input or the WAVE
// save file. Called on the capture thread, so an implementation must never
// wait on the UI thread, a socket or a child process.

#include <cstddef>

class TPcmSink {
 public:
  virtual ~TPcmSink() = default;
  // 16-bit little-endian interleaved stereo, 44,100 frames per second.
  virtual void WritePcm(const void* data, size_t bytes) = 0;
};
