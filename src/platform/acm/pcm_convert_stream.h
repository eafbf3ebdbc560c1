#pragma once
// PCM -> PCM conversion: sample rate, channel count and sample width, by
// libswresample. Mono is spread to both channels at full level and stereo is
// mixed down as (L + R) / 2, so a centred signal keeps its level both ways.

#include <memory>

#include "platform/acm/acm_codec_stream.h"
#include "platform/ffmpeg_ptr.h"

class TPcmConvertStream final : public TAcmCodecStream {
 public:
  // Null when libswresample refuses the pair.
  static std::unique_ptr<TPcmConvertStream> Open(const WAVEFORMATEX& src, const WAVEFORMATEX& dst);
  ~TPcmConvertStream() override = default;
  TPcmConvertStream(const TPcmConvertStream&) = delete;
  TPcmConvertStream& operator=(const TPcmConvertStream&) = delete;

  uint32_t SourceBlockAlign() const override { return FSrc.nBlockAlign; }
  uint32_t OutputBound(uint32_t sourceBytes) const override;
  uint32_t SourceFor(uint32_t destBytes) const override;
  MMRESULT Convert(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen, bool end, uint32_t* used,
                   uint32_t* produced) override;

 private:
  TPcmConvertStream(const WAVEFORMATEX& src, const WAVEFORMATEX& dst, TSwrContextPtr swr);
  bool Passthrough() const { return FSwr == nullptr; }

  WAVEFORMATEX FSrc;
  WAVEFORMATEX FDst;
  TSwrContextPtr FSwr;  // null when both formats are the same: a plain copy
};
