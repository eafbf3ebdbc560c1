/*
 * Converts PCM to PCM either by a plain copy, when channel count, rate and width all match, or
 * through an interleaved libswresample context. Sizing uses the rate ratio plus a slack of 256
 * output frames. Convert takes only as much input as that sizing says will fit, and drains the
 * resampler on the end call.
 */
#include "platform/acm/pcm_convert_stream.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

// Output frames allowed beyond the rate ratio: the resampler's filter holds
// back a few dozen frames and releases them with later input or at the end.
constexpr uint64_t kResamplerSlackFrames = 256;

// These are interleaved formats, so each side has a single data plane; 8-bit PCM is unsigned, the
// wider widths are signed.
AVSampleFormat SampleFormat(uint16_t bits) {
  switch (bits) {
    case 8: return AV_SAMPLE_FMT_U8;
    case 16: return AV_SAMPLE_FMT_S16;
    default: return AV_SAMPLE_FMT_S32;
  }
}

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec && a.wBitsPerSample == b.wBitsPerSample;
}

}  // namespace

std::unique_ptr<TPcmConvertStream> TPcmConvertStream::Open(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) {
  if (SameFormat(src, dst)) return std::unique_ptr<TPcmConvertStream>(new TPcmConvertStream(src, dst, nullptr));

  AVChannelLayout inLayout, outLayout;
  av_channel_layout_default(&inLayout, src.nChannels);
  av_channel_layout_default(&outLayout, dst.nChannels);
  SwrContext* raw = nullptr;
  int rc = swr_alloc_set_opts2(&raw, &outLayout, SampleFormat(dst.wBitsPerSample), static_cast<int>(dst.nSamplesPerSec),
                               &inLayout, SampleFormat(src.wBitsPerSample), static_cast<int>(src.nSamplesPerSec), 0,
                               nullptr);
  // The context is owned from here, so every failure below frees it on return.
  TSwrContextPtr swr(raw);
  if (rc >= 0 && src.nChannels != dst.nChannels) {
    // matrix[out * stride + in]
    if (src.nChannels == 1) {
      const double spread[2] = {1.0, 1.0};
      rc = swr_set_matrix(raw, spread, 1);
    } else {
      const double mixdown[2] = {0.5, 0.5};
      rc = swr_set_matrix(raw, mixdown, 2);
    }
  }
  if (rc >= 0) rc = swr_init(raw);
  if (rc < 0) return nullptr;
  return std::unique_ptr<TPcmConvertStream>(new TPcmConvertStream(src, dst, std::move(swr)));
}

TPcmConvertStream::TPcmConvertStream(const WAVEFORMATEX& src, const WAVEFORMATEX& dst, TSwrContextPtr swr)
    : FSrc(src), FDst(dst), FSwr(std::move(swr)) {}

uint32_t TPcmConvertStream::OutputBound(uint32_t sourceBytes) const {
  const uint64_t frames = sourceBytes / FSrc.nBlockAlign;
  if (Passthrough()) return static_cast<uint32_t>(frames * FDst.nBlockAlign);
  // Output frames are rounded up from the rate ratio and the slack is added: 4410 frames going
  // from 44100 to 48000 Hz give 4800 + 256 frames, which is 20224 bytes in 16-bit stereo.
  const uint64_t out = (frames * FDst.nSamplesPerSec + FSrc.nSamplesPerSec - 1) / FSrc.nSamplesPerSec;
  return static_cast<uint32_t>(std::min<uint64_t>((out + kResamplerSlackFrames) * FDst.nBlockAlign, UINT32_MAX));
}

uint32_t TPcmConvertStream::SourceFor(uint32_t destBytes) const {
  const uint64_t outFrames = destBytes / FDst.nBlockAlign;
  if (Passthrough()) return static_cast<uint32_t>(outFrames * FSrc.nBlockAlign);
  // The inverse of OutputBound, rounding down: 5056 output frames give back 4410 input frames; 256
  // frames or fewer give 0.
  if (outFrames <= kResamplerSlackFrames) return 0;
  const uint64_t frames = (outFrames - kResamplerSlackFrames) * FSrc.nSamplesPerSec / FDst.nSamplesPerSec;
  return static_cast<uint32_t>(std::min<uint64_t>(frames * FSrc.nBlockAlign, UINT32_MAX));
}

MMRESULT TPcmConvertStream::Convert(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen, bool end,
                                    uint32_t* used, uint32_t* produced) {
  const uint32_t fit = SourceFor(dstLen);
  const uint32_t take = std::min(srcLen, fit) / FSrc.nBlockAlign * FSrc.nBlockAlign;
  *used = take;
  *produced = 0;
  if (Passthrough()) {
    if (take > 0) std::memcpy(dst, src, take);
    *produced = take;
    return MMSYSERR_NOERROR;
  }
  // Capacity is counted in output frames; swr_convert returns the frames it wrote, which can be
  // fewer than the ratio predicts while the filter holds some back.
  const int capacity = static_cast<int>(dstLen / FDst.nBlockAlign);
  const uint8_t* in[1] = {src};
  uint8_t* out[1] = {dst};
  int frames = 0;
  if (take > 0) {
    frames = swr_convert(FSwr.get(), out, capacity, in, static_cast<int>(take / FSrc.nBlockAlign));
    if (frames < 0) return MMSYSERR_ERROR;
  }
  if (end) {
    // Draining with no input writes what the resampler still holds, placed after the frames just
    // produced and limited to the space left.
    uint8_t* rest[1] = {dst + static_cast<size_t>(frames) * FDst.nBlockAlign};
    const int drained = swr_convert(FSwr.get(), rest, capacity - frames, nullptr, 0);
    if (drained < 0) return MMSYSERR_ERROR;
    frames += drained;
  }
  *produced = static_cast<uint32_t>(frames) * FDst.nBlockAlign;
  return MMSYSERR_NOERROR;
}
