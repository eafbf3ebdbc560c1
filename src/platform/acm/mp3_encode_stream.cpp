/*
 * Wraps one libmp3lame encoder per stream. Open configures it and checks the settings; OutputBound
 * and SourceFor size buffers from the encoder's worst case; Convert feeds whole frames and flushes
 * on the end call, after which the stream takes nothing more. Input is read as 16-bit samples, so
 * a frame is 2 bytes per channel.
 */
#include "platform/acm/mp3_encode_stream.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

namespace {

// The encoder's own worst case for one call: 1.25 bytes per sample plus 7200,
// and 7200 more for the final flush.
constexpr uint64_t kEncodeReserve = 7200;
constexpr uint64_t kFlushReserve = 7200;

}  // namespace

std::unique_ptr<TMp3EncodeStream> TMp3EncodeStream::Open(const WAVEFORMATEX& pcm, const WAVEFORMATEX& mp3) {
  lame_global_flags* gf = lame_init();
  if (!gf) return nullptr;
  lame_set_num_channels(gf, pcm.nChannels);
  lame_set_in_samplerate(gf, static_cast<int>(pcm.nSamplesPerSec));
  lame_set_out_samplerate(gf, static_cast<int>(mp3.nSamplesPerSec));
  // The bit rate is recovered from the byte rate: 16000 bytes/s gives 128 kbit/s.
  lame_set_brate(gf, static_cast<int>(mp3.nAvgBytesPerSec / 125));
  lame_set_mode(gf, mp3.nChannels == 1 ? MONO : JOINT_STEREO);
  lame_set_VBR(gf, vbr_off);
  lame_set_bWriteVbrTag(gf, 0);
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return nullptr;
  }
  return std::unique_ptr<TMp3EncodeStream>(new TMp3EncodeStream(gf, pcm.nChannels));
}

TMp3EncodeStream::TMp3EncodeStream(lame_global_struct* lame, uint16_t channels)
    : FLame(lame), FChannels(channels), FBlockAlign(channels * 2u) {}

TMp3EncodeStream::~TMp3EncodeStream() { lame_close(FLame); }

// Rounds 1.25 bytes per frame up and adds both reserves: 4608 bytes of stereo input are 1152
// frames, giving 1440 + 14400 = 15840 bytes.
uint32_t TMp3EncodeStream::OutputBound(uint32_t sourceBytes) const {
  const uint64_t samples = sourceBytes / FBlockAlign;
  return static_cast<uint32_t>(std::min<uint64_t>((samples * 5 + 3) / 4 + kEncodeReserve + kFlushReserve, UINT32_MAX));
}

// The inverse of OutputBound: 15840 bytes of room give back 1152 frames, which is 4608 bytes; room
// of 14400 bytes or less gives 0.
uint32_t TMp3EncodeStream::SourceFor(uint32_t destBytes) const {
  if (destBytes <= kEncodeReserve + kFlushReserve) return 0;
  const uint64_t samples = (destBytes - kEncodeReserve - kFlushReserve) * 4 / 5;
  return static_cast<uint32_t>(std::min<uint64_t>(samples * FBlockAlign, UINT32_MAX / FBlockAlign * FBlockAlign));
}

MMRESULT TMp3EncodeStream::Convert(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen, bool end,
                                   uint32_t* used, uint32_t* produced) {
  *used = 0;
  *produced = 0;
  if (FFinished) return ACMERR_NOTPOSSIBLE;
  // libmp3lame takes buffer sizes as int, hence the clamp; an end call needs room for at least the
  // flush reserve.
  dstLen = std::min<uint32_t>(dstLen, INT32_MAX);
  if (end && dstLen < kFlushReserve) return MMSYSERR_INVALPARAM;
  const uint32_t take = std::min(srcLen, SourceFor(dstLen)) / FBlockAlign * FBlockAlign;
  const int samples = static_cast<int>(take / FBlockAlign);
  int written = 0;
  // Mono passes the same buffer as both the left and the right input.
  if (samples > 0) {
    // The copy goes into an int16_t vector so the encoder reads aligned samples even when the
    // caller's byte pointer is not aligned.
    FSamples.resize(take / 2);
    std::memcpy(FSamples.data(), src, take);
    // The size is never 0 here: 0 would tell the encoder the buffer is unbounded.
    written = FChannels == 2
                  ? lame_encode_buffer_interleaved(FLame, FSamples.data(), samples, dst, static_cast<int>(dstLen))
                  : lame_encode_buffer(FLame, FSamples.data(), FSamples.data(), samples, dst, static_cast<int>(dstLen));
    if (written < 0) return MMSYSERR_ERROR;
  }
  if (end) {
    // The flush writes after the frames just encoded, into whatever room is left; the stream
    // counts as finished even when the flush fails.
    const int flushed = lame_encode_flush(FLame, dst + written, static_cast<int>(dstLen) - written);
    FFinished = true;
    if (flushed < 0) return MMSYSERR_ERROR;
    written += flushed;
  }
  *used = take;
  *produced = static_cast<uint32_t>(written);
  return MMSYSERR_NOERROR;
}
