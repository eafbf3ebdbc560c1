#pragma once
// Encoder seam used while no encoding engine is installed: it encodes nothing,
// saves nothing and announces MP3 at 44100 Hz, 128 kbit/s, stereo.

#include "app/encoder_seam.h"

class TNoEncoderSeam : public TEncoderSeam {
 public:
  bool Setup(const TBroadcastTarget& target, TStreamFormat* out, QString* mount) override;
  bool Start() override { return true; }
  void Stop() override {}
  void CloseSaveFiles() override {}
};
