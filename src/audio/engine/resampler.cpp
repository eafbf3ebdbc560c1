/*
 * Wraps one libswresample context fixed at construction: signed 16-bit interleaved input of the
 * given rate and channel count, stereo 16-bit output. If any setup step fails the context stays
 * empty, and both methods then return 0.
 */
#include "audio/engine/resampler.h"

#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

TResampler::TResampler(int inRate, int inChannels, int outRate) {
  AVChannelLayout inLayout, outLayout;
  av_channel_layout_default(&inLayout, inChannels);
  av_channel_layout_default(&outLayout, 2);
  SwrContext* swr = nullptr;
  if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, outRate, &inLayout, AV_SAMPLE_FMT_S16, inRate,
                          0, nullptr) >= 0)
    FSwr.reset(swr);
  // For mono, a one-column matrix of 1.0, 1.0 sends the single channel to left and right at unit
  // gain; it has to be set before swr_init.
  if (FSwr && inChannels == 1) {
    const double matrix[2] = {1.0, 1.0};
    swr_set_matrix(FSwr.get(), matrix, 1);
  }
  if (FSwr && swr_init(FSwr.get()) < 0) FSwr.reset();
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
}

size_t TResampler::OutFramesFor(size_t inFrames) const {
  if (!FSwr) return 0;
  // An upper bound that also counts samples held back from earlier calls; a negative error becomes
  // 0.
  const int n = swr_get_out_samples(FSwr.get(), static_cast<int>(inFrames));
  return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t TResampler::Convert(const int16_t* in, size_t inFrames, int16_t* out, size_t outCapacity) {
  if (!FSwr) return 0;
  const uint8_t* inPlanes[1] = {reinterpret_cast<const uint8_t*>(in)};
  uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out)};
  // A null `in` passes null planes, which makes swr_convert flush the samples it still buffers.
  const int n = swr_convert(FSwr.get(), outPlanes, static_cast<int>(outCapacity), in ? inPlanes : nullptr,
                            static_cast<int>(inFrames));
  return n > 0 ? static_cast<size_t>(n) : 0;
}
