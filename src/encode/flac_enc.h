#pragma once
// Settings of the Ogg FLAC program, kept between broadcasts.

#include <cstdint>

class TFlacEnc {
 public:
  int32_t Level = 5;  // compression level 0..8; the sound is the same at each
};
