#pragma once
// PCM -> MPEG Layer III by libmp3lame: constant bit rate, joint stereo for two
// channels, no tag frame (the output is a stream, not a file).

#include <memory>
#include <vector>

#include "platform/acm/acm_codec_stream.h"

struct lame_global_struct;

class TMp3EncodeStream final : public TAcmCodecStream {
 public:
  // Null when the encoder refuses the settings.
  static std::unique_ptr<TMp3EncodeStream> Open(const WAVEFORMATEX& pcm, const WAVEFORMATEX& mp3);
  ~TMp3EncodeStream() override;
  TMp3EncodeStream(const TMp3EncodeStream&) = delete;
  TMp3EncodeStream& operator=(const TMp3EncodeStream&) = delete;

  uint32_t SourceBlockAlign() const override { return FBlockAlign; }
  uint32_t OutputBound(uint32_t sourceBytes) const override;
  uint32_t SourceFor(uint32_t destBytes) const override;
  MMRESULT Convert(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen, bool end, uint32_t* used,
                   uint32_t* produced) override;

 private:
  TMp3EncodeStream(lame_global_struct* lame, uint16_t channels);

  lame_global_struct* FLame;
  uint16_t FChannels;
  uint32_t FBlockAlign;
  bool FFinished = false;            // flushed: the encoder takes no more input
  std::vector<int16_t> FSamples;     // aligned copy of the caller's bytes
};
