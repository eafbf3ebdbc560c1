#pragma once
// Settings of the LAME program, kept between broadcasts.

#include <cstdint>

// LAME channel mode.
enum class TMP3Mode : int32_t { mmStereo = 0, mmJointStereo = 1, mmDual = 2, mmMono = 3 };

class TMP3Enc {
 public:
  uint32_t SourceChannels = 2;
  uint32_t SourceSamplingRate = 44100;
  int32_t DestSamplingRate = 44100;  // Hz
  int32_t Bitrate = 128;             // kbit/s
  int32_t Quality = 5;
  TMP3Mode EncodeType = TMP3Mode::mmJointStereo;
  int32_t MPEGVersion = 1;
};
