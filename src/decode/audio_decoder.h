#pragma once
// One music file decoded by FFmpeg into 44,100 Hz stereo 16-bit PCM, as the
// decoder library hands it out. Used by one thread at a time (the reader of
// the stream that owns it).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ffmpeg_ptr.h"

class TAudioDecoder {
 public:
  // Opens and probes the file; nullptr with the reason (no path) on failure.
  static std::unique_ptr<TAudioDecoder> Open(const std::string& path, std::string* error);

  // Decoded length in bytes (whole frames), -1 when unknown.
  int64_t LengthBytes() const { return FLength; }
  // Container tags first, then the audio stream's (Ogg Vorbis keeps its
  // comments there); keys in lower case.
  void VisitTags(const std::function<void(const std::string&, const std::string&)>& visit) const;
  void Seek(int64_t bytes);
  // Frames written to dst; fewer than asked only at the end.
  size_t Read(int16_t* dst, size_t frames);

 private:
  TAudioDecoder() = default;
  bool MakeResampler();
  bool DecodeMore();

  TAVFormatInputPtr FFormat;
  TAVCodecContextPtr FCodec;
  TAVPacketPtr FPacket{av_packet_alloc()};
  TAVFramePtr FFrame{av_frame_alloc()};
  TSwrContextPtr FSwr;
  int FStream = -1;
  int64_t FLength = -1;
  bool FInputDone = false;  // demuxer at end, decoder flushed
  bool FDrained = false;    // decoder and resampler have given everything
  double FSeekTarget = -1;  // seconds: decoded sound before it is dropped (seeks land early)
  std::vector<int16_t> FPending;
  size_t FPendingPos = 0;
};
