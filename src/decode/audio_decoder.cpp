/*
 * Decodes one music file into 44,100 Hz stereo signed 16-bit PCM. Open probes the container, takes
 * the best audio stream, opens its decoder and builds a resampler. Read serves frames from
 * FPending and refills it through DecodeMore, which alternates receiving decoded frames with
 * feeding one packet until output appears or the input is exhausted. Seek moves the demuxer to a
 * point at or before the target, flushes the decoder, rebuilds the resampler and sets FSeekTarget
 * so that DecodeMore drops the sound before the target. Every position is in output bytes: 4 per
 * stereo frame, 44,100 frames per second.
 */
#include "decode/audio_decoder.h"

#include <algorithm>
#include <cctype>
#include <mutex>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

// av_strerror's message for an FFmpeg error code, copied into a std::string.
std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void VisitDictionary(const AVDictionary* dict,
                     const std::function<void(const std::string&, const std::string&)>& visit) {
  const AVDictionaryEntry* e = nullptr;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry; passing the previous entry steps
  // to the next one, and null ends the loop.
  while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX))) {
    std::string key = e->key;
    // Each byte goes through unsigned char so that tolower never receives a negative value for
    // bytes above 127.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    visit(key, e->value);
  }
}

}  // namespace

std::unique_ptr<TAudioDecoder> TAudioDecoder::Open(const std::string& path, std::string* error) {
  // fail returns nullptr so that each check can return it directly; the partly built decoder is
  // freed by its unique_ptr.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  static std::once_flag quiet;
  // call_once lowers FFmpeg's log level once per process, however many files are opened and from
  // whichever threads.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  std::unique_ptr<TAudioDecoder> d(new TAudioDecoder);
  if (!d->FPacket || !d->FFrame) return fail("out of memory");
  AVFormatContext* fmt = nullptr;
  int rc = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
  if (rc < 0) return fail(ErrorText(rc));
  // The input is owned by FFormat at once, so every later failure closes it.
  d->FFormat.reset(fmt);
  if ((rc = avformat_find_stream_info(fmt, nullptr)) < 0) return fail(ErrorText(rc));
  const AVCodec* codec = nullptr;
  // Returns the stream index, or a negative error, and sets codec to that stream's decoder.
  d->FStream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (d->FStream < 0 || !codec) return fail("no audio stream");
  d->FCodec.reset(avcodec_alloc_context3(codec));
  AVStream* st = fmt->streams[d->FStream];
  if (!d->FCodec || avcodec_parameters_to_context(d->FCodec.get(), st->codecpar) < 0)
    return fail("cannot set up the decoder");
  if ((rc = avcodec_open2(d->FCodec.get(), codec, nullptr)) < 0) return fail(ErrorText(rc));
  // A zero sample rate or channel count could not be described to the resampler.
  if (d->FCodec->sample_rate <= 0 || d->FCodec->ch_layout.nb_channels <= 0)
    return fail("unknown audio format");
  if (!d->MakeResampler()) return fail("cannot convert the audio format");

  // The stream's duration is preferred; otherwise the container's, which is already in
  // microseconds. Example: 180 s is 180,000,000 µs.
  int64_t seconds_us = -1;
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    seconds_us = av_rescale_q(st->duration, st->time_base, AVRational{1, 1000000});
  else if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
    seconds_us = fmt->duration;
  // Microseconds become output frames, and ×4 gives bytes of whole frames: 180,000,000 µs gives
  // 7,938,000 frames, which is 31,752,000 bytes.
  if (seconds_us > 0) d->FLength = av_rescale(seconds_us, 44100, 1000000) * 4;
  return d;
}

void TAudioDecoder::VisitTags(
    const std::function<void(const std::string&, const std::string&)>& visit) const {
  VisitDictionary(FFormat->metadata, visit);
  VisitDictionary(FFormat->streams[FStream]->metadata, visit);
}

// FSwr is replaced only when the new converter initialises; on any failure the previous one stays.
bool TAudioDecoder::MakeResampler() {
  AVChannelLayout out;
  av_channel_layout_default(&out, 2);
  SwrContext* s = nullptr;
  const int rc = swr_alloc_set_opts2(&s, &out, AV_SAMPLE_FMT_S16, 44100, &FCodec->ch_layout,
                                     FCodec->sample_fmt, FCodec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&out);
  // The context is owned before the checks, so every return frees it.
  TSwrContextPtr owned(s);
  if (rc < 0 || !owned) return false;
  // For mono, the matrix has one input column, with weight 1.0 for the left output and 1.0 for the
  // right, so both channels carry the mono sample at full level. It must be set before swr_init.
  if (FCodec->ch_layout.nb_channels == 1) {
    const double matrix[2] = {1.0, 1.0};
    swr_set_matrix(s, matrix, 1);
  }
  if (swr_init(s) < 0) return false;
  FSwr = std::move(owned);
  return true;
}

void TAudioDecoder::Seek(int64_t bytes) {
  const AVRational tb = FFormat->streams[FStream]->time_base;
  // The byte position becomes frames, then µs, then the stream's time base. Example: 1,764,000
  // bytes is 441,000 frames, which is 10,000,000 µs, which is 10,000 in a 1/1000 time base.
  const int64_t ts = av_rescale_q(av_rescale(bytes / 4, 1000000, 44100), AVRational{1, 1000000}, tb);
  // AVSEEK_FLAG_BACKWARD lands at or before the target; if that seek fails, decoding restarts from
  // the beginning.
  if (av_seek_frame(FFormat.get(), FStream, ts, AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(FFormat.get(), FStream, 0, AVSEEK_FLAG_BACKWARD);
  // The exact target in seconds, for DecodeMore to trim the early sound.
  FSeekTarget = double(bytes / 4) / 44100.0;
  avcodec_flush_buffers(FCodec.get());
  MakeResampler();  // drop whatever the resampler still held from the old place
  // Clearing both flags lets decoding resume after an earlier end of file.
  FInputDone = FDrained = false;
  FPending.clear();
  FPendingPos = 0;
}

// Decodes until some samples are pending or the file is exhausted.
bool TAudioDecoder::DecodeMore() {
  // Each pass either takes one decoded frame, or drains the resampler at end of stream, or feeds
  // one packet when the decoder answers EAGAIN.
  while (!FDrained) {
    int rc = avcodec_receive_frame(FCodec.get(), FFrame.get());
    if (rc == 0) {
      size_t skip = 0;
      // A frame that ends before the target is dropped. A frame that straddles it is trimmed by
      // skip output frames. Example: target 10.0 s, frame starting at 9.98 s: 0.02 × 44,100 + 0.5
      // = 882.5, so 882 frames are skipped.
      if (FSeekTarget >= 0) {
        const int64_t pts = FFrame->best_effort_timestamp;
        // A frame without a timestamp is kept whole and ends the trimming.
        if (pts != AV_NOPTS_VALUE) {
          const double start = pts * av_q2d(FFormat->streams[FStream]->time_base);
          const double end = start + double(FFrame->nb_samples) / FCodec->sample_rate;
          if (end <= FSeekTarget) {
            av_frame_unref(FFrame.get());
            continue;
          }
          if (start < FSeekTarget) skip = static_cast<size_t>((FSeekTarget - start) * 44100.0 + 0.5);
        }
        FSeekTarget = -1;
      }
      // Output room is the resampler's estimate, in frames, ×2 for two channels, plus 64 samples
      // of slack; swr_convert is given out.size()/2 frames.
      const int capacity = swr_get_out_samples(FSwr.get(), FFrame->nb_samples);
      std::vector<int16_t> out(static_cast<size_t>(std::max(capacity, 0)) * 2 + 64);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
      const int made = swr_convert(FSwr.get(), planes, static_cast<int>(out.size() / 2),
                                   const_cast<const uint8_t**>(FFrame->extended_data), FFrame->nb_samples);
      av_frame_unref(FFrame.get());
      // Only the samples past skip are queued. A frame that yields none, or a negative count, goes
      // on to the next frame.
      if (made > static_cast<int>(skip)) {
        FPending.insert(FPending.end(), out.begin() + skip * 2, out.begin() + made * 2);
        return true;
      }
      continue;
    }
    // After the null packet, the decoder reports EOF on every call. Each call drains up to 4,096
    // resampler frames and returns, until a drain yields nothing.
    if (rc == AVERROR_EOF) {
      // Whatever the resampler still holds ends the stream.
      std::vector<int16_t> out(4096 * 2);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
      const int made = swr_convert(FSwr.get(), planes, 4096, nullptr, 0);
      if (made > 0) {
        FPending.insert(FPending.end(), out.begin(), out.begin() + made * 2);
        return true;
      }
      FDrained = true;
      return false;
    }
    if (rc != AVERROR(EAGAIN)) {  // a broken decoder ends the stream instead of looping
      FDrained = true;
      return false;
    }
    // EAGAIN after the flush packet has been sent means no more output will come.
    if (FInputDone) {
      FDrained = true;
      return false;
    }
    rc = av_read_frame(FFormat.get(), FPacket.get());
    if (rc < 0) {
      // The null packet puts the decoder into draining, so receive_frame hands out its remaining
      // frames and then AVERROR_EOF.
      avcodec_send_packet(FCodec.get(), nullptr);
      FInputDone = true;
      continue;
    }
    // Packets of other streams are discarded.
    if (FPacket->stream_index == FStream) avcodec_send_packet(FCodec.get(), FPacket.get());
    av_packet_unref(FPacket.get());
  }
  return false;
}

// Copies two samples per frame from FPending at FPendingPos. Example: asking for 1,024 frames with
// 300 pending copies 300, then decodes more.
size_t TAudioDecoder::Read(int16_t* dst, size_t frames) {
  size_t done = 0;
  while (done < frames) {
    // The buffer is emptied only once fully consumed, so it never grows beyond one decoded batch.
    if (FPendingPos >= FPending.size()) {
      FPending.clear();
      FPendingPos = 0;
      if (!DecodeMore()) break;
    }
    const size_t n = std::min(frames - done, (FPending.size() - FPendingPos) / 2);
    std::copy_n(FPending.begin() + FPendingPos, n * 2, dst + done * 2);
    FPendingPos += n * 2;
    done += n;
  }
  return done;
}
