#pragma once
// RAII owner of one libswresample context converting 16-bit interleaved PCM of
// any rate and channel count to 44,100 Hz stereo. A mono input reaches both
// output channels at full level (the library's default would be 3 dB down).

#include <cstddef>
#include <cstdint>

#include "platform/ffmpeg_ptr.h"

class TResampler {
 public:
  TResampler(int inRate, int inChannels, int outRate = 44100);
  ~TResampler() = default;
  TResampler(const TResampler&) = delete;
  TResampler& operator=(const TResampler&) = delete;
  TResampler(TResampler&& other) noexcept = default;
  TResampler& operator=(TResampler&& other) noexcept = default;

  bool Valid() const { return FSwr != nullptr; }
  // Converts `inFrames` frames (nullptr/0 flushes) into `out`, at most
  // `outCapacity` stereo frames; returns frames written.
  size_t Convert(const int16_t* in, size_t inFrames, int16_t* out, size_t outCapacity);
  // Stereo output frames the next Convert of `inFrames` may produce at most.
  size_t OutFramesFor(size_t inFrames) const;

 private:
  TSwrContextPtr FSwr;
};
