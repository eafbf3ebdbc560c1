#pragma once
// Settings of the AAC program, kept between broadcasts.

#include <cstdint>

// AAC profile.
enum class TEncodeType : int32_t { aet_he = 0, aet_lc = 1, aet_hehigh = 2, aet_ps = 3 };

class TAACEnc {
 public:
  uint32_t SourceChannels = 2;
  uint32_t SourceSamplingRate = 44100;
  int32_t Bitrate = 128000;  // bit/s
  TEncodeType EncodeType = TEncodeType::aet_he;
};
