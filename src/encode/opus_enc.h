#pragma once
// Settings of the Ogg Opus program, kept between broadcasts.

#include <cstdint>

class TOpusEnc {
 public:
  int32_t Bitrate = 96;  // kbit/s
};
