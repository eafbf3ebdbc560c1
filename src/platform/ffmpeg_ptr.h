#pragma once
// Owners of FFmpeg's objects, one deleter per kind, used by every FFmpeg user
// (file decoding, resampling, the AAC encoder program, the ACM stand-in).
// Each deleter calls the library's own free function, which also clears what
// the object owns. Header-only: the users link the FFmpeg libraries
// themselves, and a user that only needs libswresample never calls (so never
// links) the others.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <memory>

// An input opened by avformat_open_input.
struct TAVFormatInputCloser {
  void operator()(AVFormatContext* p) const noexcept { avformat_close_input(&p); }
};
struct TAVCodecContextFreer {
  void operator()(AVCodecContext* p) const noexcept { avcodec_free_context(&p); }
};
struct TAVFrameFreer {
  void operator()(AVFrame* p) const noexcept { av_frame_free(&p); }
};
struct TAVPacketFreer {
  void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
struct TSwrContextFreer {
  void operator()(SwrContext* p) const noexcept { swr_free(&p); }
};

using TAVFormatInputPtr = std::unique_ptr<AVFormatContext, TAVFormatInputCloser>;
using TAVCodecContextPtr = std::unique_ptr<AVCodecContext, TAVCodecContextFreer>;
using TAVFramePtr = std::unique_ptr<AVFrame, TAVFrameFreer>;
using TAVPacketPtr = std::unique_ptr<AVPacket, TAVPacketFreer>;
using TSwrContextPtr = std::unique_ptr<SwrContext, TSwrContextFreer>;
