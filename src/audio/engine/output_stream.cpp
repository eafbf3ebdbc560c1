/*
 * Queues PCM from any thread and plays it through a PulseAudio stream. PutData appends under FLock
 * and drops the oldest whole frames beyond FMaxBytes. It then locks the loop and writes what the
 * server can take now; the stream's write callback runs Feed for the rest. If set-up fails,
 * FSession stays null and PutData discards.
 */
#include "audio/engine/output_stream.h"

#include <pulse/stream.h>

#include <algorithm>
#include <vector>

#include "audio/engine/pulse_stream.h"

// Destroyed in reverse order: stream, then context, then the loop they both lock.
struct TOutputStream::TSession {
  TPulseMainloop loop;
  TPulseContext context{loop, "Tavirel"};
  std::unique_ptr<TPulseStream> stream;
};

TOutputStream::TOutputStream(int rate, int channels, std::string device, double maxSeconds)
    : FFrameBytes(channels * 2), FMaxBytes(static_cast<size_t>(maxSeconds * rate) * channels * 2) {
  try {
    auto s = std::make_unique<TSession>();
    if (!s->context.Connect()) return;
    s->stream = std::make_unique<TPulseStream>(s->context, "Tavirel output", rate, channels);
    // 44,100 Hz stereo: 8,820 frames · 4 = 35,280 bytes.
    const size_t target = static_cast<size_t>(rate / 5) * FFrameBytes;  // 200 ms
    if (!s->stream->ConnectPlayback(device, target, [this](pa_stream* stream, size_t writable) { Feed(stream, writable); })) return;
    FSession = std::move(s);
  } catch (const std::exception&) {
  }
}

TOutputStream::~TOutputStream() { FSession.reset(); }

void TOutputStream::Feed(pa_stream* stream, size_t writable) {
  std::vector<uint8_t> chunk;
  {
    std::lock_guard lock(FLock);
    size_t n = std::min(writable, FQueue.size());
    // Whole frames only: 1,002 writable bytes with 4-byte frames send 1,000.
    n -= n % FFrameBytes;
    if (n == 0) return;
    chunk.assign(FQueue.begin(), FQueue.begin() + n);
    FQueue.erase(FQueue.begin(), FQueue.begin() + n);
  }
  pa_stream_write(stream, chunk.data(), chunk.size(), nullptr, 0, PA_SEEK_RELATIVE);
}

void TOutputStream::PutData(const void* data, size_t bytes) {
  if (!FSession) return;
  const auto* p = static_cast<const uint8_t*>(data);
  {
    std::lock_guard lock(FLock);
    FQueue.insert(FQueue.end(), p, p + bytes);
    if (FQueue.size() > FMaxBytes) {
      size_t drop = FQueue.size() - FMaxBytes;
      // Rounds up to whole frames: an excess of 6 with 4-byte frames drops 8.
      drop += (FFrameBytes - drop % FFrameBytes) % FFrameBytes;
      FQueue.erase(FQueue.begin(), FQueue.begin() + std::min(drop, FQueue.size()));
    }
  }
  // The server asks for data only when it has room; hand over what fits now.
  TPulseMainloop::Lock lock(FSession->loop);
  if (FSession->stream->Alive()) {
    const size_t writable = pa_stream_writable_size(FSession->stream->get());
    if (writable != static_cast<size_t>(-1) && writable > 0) Feed(FSession->stream->get(), writable);
  }
}

size_t TOutputStream::QueuedBytes() const {
  std::lock_guard lock(FLock);
  return FQueue.size();
}
