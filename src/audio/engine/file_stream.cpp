#include "audio/engine/file_stream.h"

#include <algorithm>
#include <cctype>
#include <mutex>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "platform/ffmpeg_ptr.h"

namespace {

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void CollectTags(const AVDictionary* dict, std::map<std::string, std::string>& tags) {
  const AVDictionaryEntry* e = nullptr;
  while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX))) {
    std::string key = e->key;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    tags.emplace(key, e->value);  // the container's value wins when both carry one
  }
}

}  // namespace

struct TFileStream::TDecoder {
  TAVFormatInputPtr format;
  TAVCodecContextPtr codec;
  TAVPacketPtr packet{av_packet_alloc()};
  TAVFramePtr frame{av_frame_alloc()};
  TSwrContextPtr swr;
  int stream = -1;
  bool inputDone = false;  // demuxer at end, decoder flushed
  bool drained = false;    // decoder and resampler have given everything
  double seekTarget = -1;  // seconds: decoded sound before it is dropped (seeks land early)

  bool MakeResampler() {
    AVChannelLayout out;
    av_channel_layout_default(&out, 2);
    SwrContext* s = nullptr;
    const int rc = swr_alloc_set_opts2(&s, &out, AV_SAMPLE_FMT_S16, 44100, &codec->ch_layout, codec->sample_fmt,
                                       codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    TSwrContextPtr owned(s);
    if (rc < 0 || !owned) return false;
    if (codec->ch_layout.nb_channels == 1) {
      const double matrix[2] = {1.0, 1.0};
      swr_set_matrix(s, matrix, 1);
    }
    if (swr_init(s) < 0) return false;
    swr = std::move(owned);
    return true;
  }
};

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  auto d = std::make_unique<TDecoder>();
  AVFormatContext* fmt = nullptr;
  int rc = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
  if (rc < 0) return fail(ErrorText(rc));
  d->format.reset(fmt);
  if ((rc = avformat_find_stream_info(fmt, nullptr)) < 0) return fail(ErrorText(rc));
  const AVCodec* codec = nullptr;
  d->stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (d->stream < 0 || !codec) return fail("no audio stream");
  d->codec.reset(avcodec_alloc_context3(codec));
  AVStream* st = fmt->streams[d->stream];
  if (!d->codec || avcodec_parameters_to_context(d->codec.get(), st->codecpar) < 0)
    return fail("cannot set up the decoder");
  if ((rc = avcodec_open2(d->codec.get(), codec, nullptr)) < 0) return fail(ErrorText(rc));
  if (d->codec->sample_rate <= 0 || d->codec->ch_layout.nb_channels <= 0) return fail("unknown audio format");
  if (!d->MakeResampler()) return fail("cannot convert the audio format");

  auto stream = std::unique_ptr<TFileStream>(new TFileStream(std::move(d)));
  auto& dec = *stream->FDecoder;
  int64_t seconds_us = -1;
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    seconds_us = av_rescale_q(st->duration, st->time_base, AVRational{1, 1000000});
  else if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
    seconds_us = fmt->duration;
  if (seconds_us > 0) stream->FLength = av_rescale(seconds_us, 44100, 1000000) * 4;
  CollectTags(fmt->metadata, stream->FTags);
  CollectTags(st->metadata, stream->FTags);  // Ogg Vorbis keeps its comments here
  (void)dec;
  return stream;
}

TFileStream::TFileStream(std::unique_ptr<TDecoder> decoder) : FDecoder(std::move(decoder)) {}
TFileStream::~TFileStream() = default;

void TFileStream::SetPosition(int64_t bytes) { FSeekTo.store(std::max<int64_t>(0, bytes) / 4 * 4); }

void TFileStream::ApplySeek(int64_t bytes) {
  auto& d = *FDecoder;
  const AVRational tb = d.format->streams[d.stream]->time_base;
  const int64_t ts = av_rescale_q(av_rescale(bytes / 4, 1000000, 44100), AVRational{1, 1000000}, tb);
  if (av_seek_frame(d.format.get(), d.stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(d.format.get(), d.stream, 0, AVSEEK_FLAG_BACKWARD);
  d.seekTarget = double(bytes / 4) / 44100.0;
  avcodec_flush_buffers(d.codec.get());
  d.MakeResampler();  // drop whatever the resampler still held from the old place
  d.inputDone = d.drained = false;
  FPending.clear();
  FPendingPos = 0;
  FPosition.store(bytes);
  FEnded.store(false);
}

// Decodes until some samples are pending or the file is exhausted.
bool TFileStream::DecodeMore() {
  auto& d = *FDecoder;
  while (!d.drained) {
    int rc = avcodec_receive_frame(d.codec.get(), d.frame.get());
    if (rc == 0) {
      size_t skip = 0;
      if (d.seekTarget >= 0) {
        const int64_t pts = d.frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
          const double start = pts * av_q2d(d.format->streams[d.stream]->time_base);
          const double end = start + double(d.frame->nb_samples) / d.codec->sample_rate;
          if (end <= d.seekTarget) {
            av_frame_unref(d.frame.get());
            continue;
          }
          if (start < d.seekTarget) skip = static_cast<size_t>((d.seekTarget - start) * 44100.0 + 0.5);
        }
        d.seekTarget = -1;
      }
      const int capacity = swr_get_out_samples(d.swr.get(), d.frame->nb_samples);
      std::vector<int16_t> out(static_cast<size_t>(std::max(capacity, 0)) * 2 + 64);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
      const int made = swr_convert(d.swr.get(), planes, static_cast<int>(out.size() / 2),
                                   const_cast<const uint8_t**>(d.frame->extended_data), d.frame->nb_samples);
      av_frame_unref(d.frame.get());
      if (made > static_cast<int>(skip)) {
        FPending.insert(FPending.end(), out.begin() + skip * 2, out.begin() + made * 2);
        return true;
      }
      continue;
    }
    if (rc == AVERROR_EOF) {
      // Whatever the resampler still holds ends the stream.
      std::vector<int16_t> out(4096 * 2);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
      const int made = swr_convert(d.swr.get(), planes, 4096, nullptr, 0);
      if (made > 0) {
        FPending.insert(FPending.end(), out.begin(), out.begin() + made * 2);
        return true;
      }
      d.drained = true;
      return false;
    }
    if (rc != AVERROR(EAGAIN)) {  // a broken decoder ends the stream instead of looping
      d.drained = true;
      return false;
    }
    if (d.inputDone) {
      d.drained = true;
      return false;
    }
    rc = av_read_frame(d.format.get(), d.packet.get());
    if (rc < 0) {
      avcodec_send_packet(d.codec.get(), nullptr);
      d.inputDone = true;
      continue;
    }
    if (d.packet->stream_index == d.stream) avcodec_send_packet(d.codec.get(), d.packet.get());
    av_packet_unref(d.packet.get());
  }
  return false;
}

size_t TFileStream::ReadFrames(int16_t* dst, size_t frames) {
  const int64_t seek = FSeekTo.exchange(-1);
  if (seek >= 0) ApplySeek(seek);
  size_t done = 0;
  while (done < frames) {
    if (FPendingPos >= FPending.size()) {
      FPending.clear();
      FPendingPos = 0;
      if (!DecodeMore()) {
        FEnded.store(true);
        break;
      }
    }
    const size_t n = std::min(frames - done, (FPending.size() - FPendingPos) / 2);
    std::copy_n(FPending.begin() + FPendingPos, n * 2, dst + done * 2);
    FPendingPos += n * 2;
    done += n;
  }
  FPosition.fetch_add(static_cast<int64_t>(done) * 4);
  return done;
}
