#pragma once
// Anything a mixer can pull 16-bit interleaved PCM from, in its own format.

#include <cstddef>
#include <cstdint>

class TMixerSource {
 public:
  virtual ~TMixerSource() = default;
  virtual int Rate() const = 0;
  virtual int Channels() const = 0;
  // Reading thread (the mixer's reader). Copies up to `frames` frames and
  // returns how many were available now; never blocks for more.
  virtual size_t ReadFrames(int16_t* dst, size_t frames) = 0;
};
