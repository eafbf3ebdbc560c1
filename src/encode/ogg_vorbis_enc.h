#pragma once
// Settings of the Ogg Vorbis program, kept between broadcasts.

#include <cstdint>

class TOggVorbisEnc {
 public:
  uint32_t SourceChannels = 2;
  uint32_t SourceSamplingRate = 44100;
  double Quality = 0.5;
};
