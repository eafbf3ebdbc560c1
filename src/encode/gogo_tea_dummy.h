#pragma once
// Settings of the GOGO-style MP3 program. The broadcast start copies the Stream
// page's choices into it and builds the command line from it.

#include <cstdint>

// GOGO encode type.
enum TGogoEncodeType : int32_t { _MONO = 0, _STEREO = 1, _JOINT = 2, _MSSTEREO = 3, _DUALCHANNEL = 4 };

// Carries the GOGO settings only; its operations do nothing.
class TGogoTeaDummy {
 public:
  int32_t BitRate = 0;            // kbit/s
  int32_t SamplingRate = 44100;   // source rate, Hz
  int32_t DestSamplingRate = 0;   // Hz
  bool UsePsyAnalize = false;     // psychoacoustic model
  bool UseLPF = false;            // 16 kHz low-pass
  int32_t EncodeType = _JOINT;

  int32_t QuerySettings() { return 0; }
  void Initialize() {}
  void AbortEncode() {}
  void Execute() {}
};
