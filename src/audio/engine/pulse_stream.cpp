/*
 * Wraps a 16-bit little-endian stream on a TPulseContext. ConnectPlayback or ConnectRecord stores
 * the handler, installs the matching trampoline, sets the buffer attributes and connects, all with
 * the loop locked, then waits in WaitReady. Writable and Readable run on the loop thread and
 * forward to the handlers; StateChanged mirrors readiness in FAlive and wakes waiters. The
 * destructor clears every callback before disconnecting.
 */
#include "audio/engine/pulse_stream.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

TPulseStream::TPulseStream(TPulseContext& context, const char* name, int rate, int channels)
    : FContext(context) {
  pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<uint32_t>(rate), static_cast<uint8_t>(channels)};
  TPulseMainloop::Lock lock(FContext.Loop());
  FStream = pa_stream_new(FContext.get(), name, &format, nullptr);
  // A null stream makes both connect calls return false.
  if (FStream) pa_stream_set_state_callback(FStream, &TPulseStream::StateChanged, this);
}

TPulseStream::~TPulseStream() {
  if (!FStream) return;
  TPulseMainloop::Lock lock(FContext.Loop());
  // Cleared under the lock, so no callback runs while this object is being destroyed.
  pa_stream_set_state_callback(FStream, nullptr, nullptr);
  pa_stream_set_read_callback(FStream, nullptr, nullptr);
  pa_stream_set_write_callback(FStream, nullptr, nullptr);
  // Only a ready stream is disconnected; in other states it is only unreferenced.
  if (pa_stream_get_state(FStream) == PA_STREAM_READY) pa_stream_disconnect(FStream);
  pa_stream_unref(FStream);
}

void TPulseStream::StateChanged(pa_stream* s, void* self) {
  auto* me = static_cast<TPulseStream*>(self);
  me->FAlive.store(pa_stream_get_state(s) == PA_STREAM_READY);
  me->FContext.Loop().Signal();
}

void TPulseStream::Readable(pa_stream* s, size_t, void* self) {
  auto* me = static_cast<TPulseStream*>(self);
  const void* data = nullptr;
  size_t bytes = 0;
  while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0) {
    if (bytes == 0) break;  // nothing queued after all
    // The data is the server's buffer, valid until the drop below; a handler copies what it keeps.
    if (me->FOnRead) me->FOnRead(data, bytes);
    pa_stream_drop(s);
  }
}

void TPulseStream::Writable(pa_stream* s, size_t bytes, void* self) {
  auto* me = static_cast<TPulseStream*>(self);
  // The handler gets the stream itself, so it can write without going through its owner.
  if (me->FOnWrite) me->FOnWrite(s, bytes);
}

bool TPulseStream::WaitReady() {
  // Both connect calls hold the loop lock here, as WaitFor needs.
  const bool settled = FContext.Loop().WaitFor(
      [this] {
        const pa_stream_state_t state = pa_stream_get_state(FStream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
      },
      TPulseContext::ConnectTimeout);
  if (pa_stream_get_state(FStream) == PA_STREAM_READY) return true;
  FError = settled ? pa_strerror(pa_context_errno(FContext.get())) : "no answer from the sound server";
  return false;
}

bool TPulseStream::ConnectRecord(const std::string& device, size_t fragmentBytes, ReadHandler onRead) {
  if (!FStream) return false;
  TPulseMainloop::Lock lock(FContext.Loop());
  // Set before the callback is installed and under the same lock, so the first callback finds it.
  FOnRead = std::move(onRead);
  pa_stream_set_read_callback(FStream, &TPulseStream::Readable, this);
  // Without fragsize the server collects about two seconds before it delivers.
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(fragmentBytes);
  if (pa_stream_connect_record(FStream, device.empty() ? nullptr : device.c_str(), &attr,
                               PA_STREAM_ADJUST_LATENCY) < 0) {
    FError = pa_strerror(pa_context_errno(FContext.get()));
    return false;
  }
  return WaitReady();
}

bool TPulseStream::ConnectPlayback(const std::string& device, size_t targetBytes, WriteHandler onWrite) {
  if (!FStream) return false;
  TPulseMainloop::Lock lock(FContext.Loop());
  FOnWrite = std::move(onWrite);
  pa_stream_set_write_callback(FStream, &TPulseStream::Writable, this);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  // The amount the server keeps queued; 35,280 bytes is 200 ms of 44,100 Hz stereo. Fields set to
  // −1 take the server's defaults.
  attr.tlength = static_cast<uint32_t>(targetBytes);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  if (pa_stream_connect_playback(FStream, device.empty() ? nullptr : device.c_str(), &attr,
                                 PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
    FError = pa_strerror(pa_context_errno(FContext.get()));
    return false;
  }
  return WaitReady();
}
