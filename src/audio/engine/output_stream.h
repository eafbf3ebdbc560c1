#pragma once
// A push stream playing on an output device (the default one unless named).
// Any thread may write; writes never wait for the device. What the device has
// not taken yet is kept up to `maxSeconds`, the oldest dropped first. When no
// server is reachable the written data is discarded.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "encode/pcm_sink.h"

struct pa_stream;

class TOutputStream : public TPcmSink {
 public:
  TOutputStream(int rate, int channels, std::string device = {}, double maxSeconds = 2.0);
  ~TOutputStream() override;
  TOutputStream(const TOutputStream&) = delete;
  TOutputStream& operator=(const TOutputStream&) = delete;

  bool Open() const { return FSession != nullptr; }
  void PutData(const void* data, size_t bytes);
  void WritePcm(const void* data, size_t bytes) override { PutData(data, bytes); }
  size_t QueuedBytes() const;

 private:
  struct TSession;
  // Loop locked. Writes through `stream`, never through FSession: the loop can
  // still ask for data while the destructor is taking the session apart.
  void Feed(pa_stream* stream, size_t writable);

  const int FFrameBytes;
  const size_t FMaxBytes;
  mutable std::mutex FLock;  // guards FQueue; held only for copies
  std::deque<uint8_t> FQueue;
  std::unique_ptr<TSession> FSession;
};
