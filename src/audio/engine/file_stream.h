#pragma once
// A music file decoded into 44,100 Hz stereo 16-bit PCM by the decoder
// library, which the first Open loads (TDecodeLibrary). Position and length
// count bytes of that decoded stream. Decoding happens on the
// reading thread (a mixer's reader or a TFilePlayer); the main thread may ask
// for the position and request a seek at any time without taking a lock the
// reader waits for.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "audio/engine/mixer_source.h"

class TFileStream : public TMixerSource {
 public:
  // Opens and probes the file; nullptr with a readable reason on failure.
  static std::unique_ptr<TFileStream> Open(const std::string& path, std::string* error = nullptr);
  ~TFileStream() override;

  int Rate() const override { return 44100; }
  int Channels() const override { return 2; }
  size_t ReadFrames(int16_t* dst, size_t frames) override;

  // Decoded length in bytes (a whole number of frames), -1 when unknown.
  int64_t Length() const { return FLength; }
  // A seek the reader has not applied yet counts as done.
  int64_t Position() const {
    const int64_t seek = FSeekTo.load();
    return seek >= 0 ? seek : FPosition.load();
  }
  // Any thread; applied by the reader before its next read.
  void SetPosition(int64_t bytes);
  bool Ended() const { return FEnded.load(); }
  // Container and audio-stream tags; keys in lower case ("title", "artist", ...).
  const std::map<std::string, std::string>& Tags() const { return FTags; }

 private:
  struct TDecoder;
  explicit TFileStream(std::unique_ptr<TDecoder> decoder);
  void ApplySeek(int64_t bytes);

  std::unique_ptr<TDecoder> FDecoder;
  int64_t FLength = -1;
  std::atomic<int64_t> FPosition{0};
  std::atomic<int64_t> FSeekTo{-1};
  std::atomic<bool> FEnded{false};
  std::map<std::string, std::string> FTags;
};
