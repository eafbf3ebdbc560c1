#pragma once
// One effect stage on a channel: processes interleaved stereo 16-bit PCM at
// 44,100 Hz in place, on the channel's processing thread. Parameter setters may
// be called from any thread; they take effect from the next block.

#include <cstddef>
#include <cstdint>

class TChannelEffect {
 public:
  virtual ~TChannelEffect() = default;
  virtual void Process(int16_t* data, size_t frames) = 0;
};
