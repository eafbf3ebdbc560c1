// The AAC encoder program: FFmpeg's native AAC encoder (LC profile), written
// as ADTS frames so that a listener can join the stream at any frame.

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "encoders/aac_options.h"
#include "encoders/adts_writer.h"
#include "encoders/stdio_stream.h"
#include "platform/ffmpeg_ptr.h"
#include "platform/unique_handle.h"

namespace {

// Used both as the encoder's rate and for the ADTS rate index; the input is taken to be at this
// rate.
constexpr int kRate = 44100;

// Sends one frame (or the end, with nullptr) and writes every packet that is ready.
bool Drain(AVCodecContext* ctx, const AVFrame* frame, AVPacket* pkt, int out) {
  // A nullptr frame switches the encoder to flushing, after which receive ends with AVERROR_EOF.
  if (avcodec_send_frame(ctx, frame) < 0) return false;
  for (;;) {
    const int r = avcodec_receive_packet(ctx, pkt);
    // EAGAIN means the encoder wants more input before it has another packet.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    std::array<uint8_t, 7> header;
    // Each packet gets its own 7-byte header for object type 2 (LC) and 2 channels; a packet too
    // long for one ADTS frame fails the run.
    const bool ok = AdtsHeader(2, kRate, 2, static_cast<size_t>(pkt->size), &header) &&
                    stdio_stream::WriteAll(out, header.data(), header.size()) &&
                    stdio_stream::WriteAll(out, pkt->data, static_cast<size_t>(pkt->size));
    // The packet is released before the result is checked, so it can be reused on the next round.
    av_packet_unref(pkt);
    if (!ok) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  TAacOptions opt;
  std::string error;
  if (!ParseAacOptions(argc, argv, &opt, &error)) {
    std::fprintf(stderr, "qaac: %s\nusage: qaac --adts --cbr KBPS --raw - -o -\n", error.c_str());
    return 2;
  }
  if (opt.He) {
    // Writing LC frames for an HE request would mislabel the stream.
    std::fprintf(stderr, "qaac: no HE-AAC (SBR) encoder is available; use LC\n");
    return 2;
  }
  int out = STDOUT_FILENO;
  TUniqueFd outFile;
  // "-" keeps stdout; any other name is created or truncated.
  if (opt.Output != "-") {
    outFile.Reset(::open(opt.Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!outFile) {
      std::perror(opt.Output.c_str());
      return 1;
    }
    out = outFile.Get();
  }

  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  TAVCodecContextPtr ctx(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!ctx) {
    std::fprintf(stderr, "qaac: the AAC encoder is missing from libavcodec\n");
    return 1;
  }
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx->sample_rate = kRate;
  av_channel_layout_default(&ctx->ch_layout, 2);
  // kbit/s to bit/s: 128 becomes 128000.
  ctx->bit_rate = static_cast<int64_t>(opt.Bitrate) * 1000;
  ctx->profile = FF_PROFILE_AAC_LOW;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
    std::fprintf(stderr, "qaac: cannot open the encoder at %d kbit/s\n", opt.Bitrate);
    return 2;
  }

  TAVFramePtr frame(av_frame_alloc());
  TAVPacketPtr pkt(av_packet_alloc());
  // The frame size is fixed by avcodec_open2, and each read fills exactly one encoder frame of
  // interleaved stereo samples.
  const int frameSize = ctx->frame_size;
  std::vector<int16_t> pcm(static_cast<size_t>(frameSize) * 2);
  int64_t pts = 0;
  for (;;) {
    const long got = stdio_stream::ReadFull(STDIN_FILENO, pcm.data(), pcm.size() * sizeof(int16_t));
    if (got < 0) {
      std::perror("qaac: read");
      return 1;
    }
    // 4 bytes per stereo frame; 1 to 3 trailing bytes of an odd read are dropped.
    const int frames = static_cast<int>(got / 4);
    if (frames > 0) {
      frame->format = AV_SAMPLE_FMT_FLTP;
      frame->sample_rate = kRate;
      frame->nb_samples = frames;
      av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
      // A buffer is allocated for every frame and released by av_frame_unref after Drain.
      if (av_frame_get_buffer(frame.get(), 0) < 0) return 1;
      auto* left = reinterpret_cast<float*>(frame->data[0]);
      auto* right = reinterpret_cast<float*>(frame->data[1]);
      for (int i = 0; i < frames; ++i) {
        // 16-bit samples to planar floats in [-1, 1): -32768 becomes -1.0.
        left[i] = pcm[2 * i] / 32768.0f;
        right[i] = pcm[2 * i + 1] / 32768.0f;
      }
      // Timestamps count samples from the start of the stream.
      frame->pts = pts;
      pts += frames;
      const bool ok = Drain(ctx.get(), frame.get(), pkt.get(), out);
      av_frame_unref(frame.get());
      if (!ok) return 1;
    }
    // A short read means the input ended; the frames it held were already sent.
    if (got < static_cast<long>(pcm.size() * sizeof(int16_t))) break;
  }
  // Flushes the packets the encoder still holds.
  if (!Drain(ctx.get(), nullptr, pkt.get(), out)) return 1;
  return 0;
}
