/*
 * Implements loopback capture on PulseAudio: each output sink is listed as a device, and the
 * selected sink's monitor source is recorded into a byte queue. Connect starts a threaded main
 * loop and a context, and Refresh fills FDevices from the sink list. Init opens a corked record
 * stream, and Start and Stop uncork and cork it. GetBuffer drains whole frames from the queue that
 * OnRead fills on the loop thread. Calls that touch PulseAudio objects take the loop lock, while
 * FLock alone guards the queue shared with the loop thread.
 */
#include "orrin/orrin_capture.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
constexpr auto kWait = std::chrono::seconds(5);

// Waits on the loop (locked) until `done` holds or the bound passes.
template <typename Pred>
bool WaitLoop(pa_threaded_mainloop* loop, Pred done) {
  // Called with the loop locked. The lock is dropped during each 5 ms sleep so the loop thread can
  // advance states and run callbacks, then taken again before done() is checked.
  const auto end = std::chrono::steady_clock::now() + kWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    pa_threaded_mainloop_unlock(loop);
    struct timespec ts {
      0, 5'000'000
    };
    nanosleep(&ts, nullptr);
    pa_threaded_mainloop_lock(loop);
  }
  return true;
}
}  // namespace

TOrrinCapture::~TOrrinCapture() { End(); }

bool TOrrinCapture::Connect() {
  // An existing context is reported as it stands; a failed one is only replaced after End has
  // cleared FContext.
  if (FContext) return pa_context_get_state(FContext) == PA_CONTEXT_READY;
  FLoop = pa_threaded_mainloop_new();
  if (!FLoop) return false;
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tavirel loopback");
  FContext = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(FLoop), "Tavirel loopback", props);
  pa_proplist_free(props);
  // PA_CONTEXT_NOAUTOSPAWN keeps this from starting a sound server, so with no server running the
  // connect fails and Ready reports 0.
  if (!FContext || pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(FLoop) < 0) {
    End();
    return false;
  }
  pa_threaded_mainloop_lock(FLoop);
  bool ready = WaitLoop(FLoop, [&] {
    const auto s = pa_context_get_state(FContext);
    // Stopping on a failed or terminated state means an unreachable server does not cost the full
    // 5 s.
    return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
  });
  ready = ready && pa_context_get_state(FContext) == PA_CONTEXT_READY;
  pa_threaded_mainloop_unlock(FLoop);
  if (!ready) End();
  return ready;
}

bool TOrrinCapture::WaitOperation(pa_operation* op) {
  if (!op) return false;
  const bool done = WaitLoop(FLoop, [&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
  if (!done) pa_operation_cancel(op);
  pa_operation_unref(op);
  return done;
}

void TOrrinCapture::Refresh() {
  if (!Connect()) {
    FDevices.clear();
    return;
  }
  std::vector<TDevice> devices;
  pa_threaded_mainloop_lock(FLoop);
  // The lambda captures nothing, so it converts to the C callback. The final call has eol set and
  // carries no sink.
  auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* user) {
    if (eol || !info) return;
    TDevice d;
    d.name = info->name ? info->name : "";
    d.description = info->description ? info->description : d.name;
    d.monitor = info->monitor_source_name ? info->monitor_source_name : "";
    d.rate = int(info->sample_spec.rate);
    // Channels are capped at two, so the capture is mono or stereo.
    d.channels = std::min<int>(info->sample_spec.channels, 2);
    static_cast<std::vector<TDevice>*>(user)->push_back(d);
  };
  // On timeout, the devices gathered so far are kept.
  WaitOperation(pa_context_get_sink_info_list(FContext, cb, &devices));
  pa_threaded_mainloop_unlock(FLoop);
  FDevices = std::move(devices);
}

int32_t TOrrinCapture::RenderCount() {
  Refresh();
  return int32_t(FDevices.size());
}

bool TOrrinCapture::Device(int32_t index, TDevice* device) {
  // The list is only re-read when it is empty, so an index refers to the list as last fetched, for
  // example by RenderCount.
  if (FDevices.empty()) Refresh();
  if (index < 0 || index >= int32_t(FDevices.size())) return false;
  *device = FDevices[index];
  return true;
}

int32_t TOrrinCapture::SelectRender(int32_t index) {
  if (FDevices.empty()) Refresh();
  if (index < 0 || index >= int32_t(FDevices.size())) return 0;
  FSelected = index;
  return 1;
}

int32_t TOrrinCapture::Init() {
  TDevice d;
  // Fails while a stream is already open, so Finalize or End must come before a second Init.
  if (FStream || !Connect() || !Device(FSelected, &d) || d.monitor.empty() || d.rate <= 0) return 0;
  FRate = d.rate;
  FChannels = std::max(d.channels, 1);
  FFrameBytes = 2 * FChannels;
  // Example: 48,000 Hz stereo gives 4-byte frames and 48,000 × 4 × 2 = 384,000 bytes.
  FMaxQueue = size_t(FRate) * FFrameBytes * 2;  // two seconds nobody took are dropped
  pa_sample_spec format{PA_SAMPLE_S16LE, uint32_t(FRate), uint8_t(FChannels)};
  pa_threaded_mainloop_lock(FLoop);
  FStream = pa_stream_new(FContext, "loopback", &format, nullptr);
  bool ok = FStream != nullptr;
  if (ok) {
    pa_stream_set_read_callback(
        FStream, [](pa_stream* s, size_t n, void* self) { static_cast<TOrrinCapture*>(self)->OnRead(s, n); },
        this);
    pa_buffer_attr attr;
    // Setting every field to (uint32_t)-1 asks the server for its defaults, so only fragsize is
    // chosen here.
    std::memset(&attr, 0xff, sizeof attr);
    // kPeriod100ns / 10 is 20,000 µs; at 48,000 Hz stereo that is 3,840 bytes per fragment.
    attr.fragsize = uint32_t(pa_usec_to_bytes(kPeriod100ns / 10, &format));  // without it data comes in bursts
    ok = pa_stream_connect_record(FStream, d.monitor.c_str(), &attr,
                                  pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY)) == 0;
    ok = ok && WaitLoop(FLoop, [&] {
           const auto s = pa_stream_get_state(FStream);
           return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
         });
    ok = ok && pa_stream_get_state(FStream) == PA_STREAM_READY;
  }
  pa_threaded_mainloop_unlock(FLoop);
  if (!ok) {
    // Releases a half-made stream; the context and loop stay for another Init.
    Finalize();
    return 0;
  }
  return kPeriod100ns;
}

void TOrrinCapture::Finalize() {
  if (FStream) {
    pa_threaded_mainloop_lock(FLoop);
    // Removing the callback first, under the loop lock, keeps OnRead from running on a stream that
    // is being torn down.
    pa_stream_set_read_callback(FStream, nullptr, nullptr);
    pa_stream_disconnect(FStream);
    pa_stream_unref(FStream);
    FStream = nullptr;
    pa_threaded_mainloop_unlock(FLoop);
  }
  std::lock_guard lock(FLock);
  FQueue.clear();
}

void TOrrinCapture::WaveFormat(uint8_t* f) {
  // Fills an 18-byte little-endian WAVEFORMATEX whose cbSize at offset 16 stays 0. Example: 48,000
  // Hz stereo gives 192,000 average bytes per second and a block align of 4.
  std::memset(f, 0, 18);
  TDevice d;
  // Before Init, the selected device's values are used; with no valid device, both rate and
  // channels come out 0.
  const int rate = FStream ? FRate : (Device(FSelected, &d) ? d.rate : 0);
  const int channels = FStream ? FChannels : std::max(d.channels, 0);
  auto put16 = [&](int at, uint32_t v) { f[at] = uint8_t(v), f[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](int at, uint32_t v) { put16(at, v & 0xffff), put16(at + 2, v >> 16); };
  put16(0, 1);  // PCM
  put16(2, uint32_t(channels));
  put32(4, uint32_t(rate));
  put32(8, uint32_t(rate * channels * 2));
  put16(12, uint32_t(channels * 2));
  put16(14, 16);
}

void TOrrinCapture::Cork(bool corked) {
  if (!FStream) return;
  pa_threaded_mainloop_lock(FLoop);
  WaitOperation(pa_stream_cork(FStream, corked ? 1 : 0, nullptr, nullptr));
  pa_threaded_mainloop_unlock(FLoop);
}

void TOrrinCapture::Start() { Cork(false); }

void TOrrinCapture::Stop() {
  Cork(true);
  std::lock_guard lock(FLock);
  FQueue.clear();
}

void TOrrinCapture::OnRead(pa_stream* s, size_t) {
  const void* data = nullptr;
  size_t n = 0;
  // Each peeked fragment must be dropped before the next peek, and an empty peek ends the loop.
  while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &n) == 0 && n > 0) {
    {
      std::lock_guard lock(FLock);
      if (data) {
        const auto* p = static_cast<const uint8_t*>(data);
        FQueue.insert(FQueue.end(), p, p + n);
      } else {
        FQueue.insert(FQueue.end(), n, 0);  // a hole in the monitor is silence
      }
      if (FQueue.size() > FMaxQueue) {
        // Trimming from the front keeps whole frames. Example: max 384,000, size 384,006 and frame
        // 4 give a drop of 4, leaving 384,002, so the queue may exceed the bound by less than a
        // frame.
        const size_t drop = (FQueue.size() - FMaxQueue) / FFrameBytes * FFrameBytes;
        FQueue.erase(FQueue.begin(), FQueue.begin() + drop);
      }
    }
    pa_stream_drop(s);
  }
}

int32_t TOrrinCapture::GetBuffer(uint8_t* buffer, int32_t* bytes) {
  if (!bytes) return 0;
  // A negative capacity counts as zero, and *bytes is zeroed before any early return.
  const int32_t capacity = std::max(*bytes, 0);
  *bytes = 0;
  if (!buffer) return 0;
  std::lock_guard lock(FLock);
  // Rounded down to whole frames: a capacity of 1,002 with 4-byte frames copies 1,000.
  const size_t n = std::min(FQueue.size(), size_t(capacity)) / FFrameBytes * FFrameBytes;
  std::copy_n(FQueue.begin(), n, buffer);
  FQueue.erase(FQueue.begin(), FQueue.begin() + n);
  *bytes = int32_t(n);
  // Returns 1 while at least one whole frame is left for another call.
  return FQueue.size() >= size_t(FFrameBytes) ? 1 : 0;
}

void TOrrinCapture::End() {
  Finalize();
  // The loop thread is stopped before the context is disconnected, so no callback runs while the
  // context goes away.
  if (FLoop) pa_threaded_mainloop_stop(FLoop);
  if (FContext) {
    pa_context_disconnect(FContext);
    pa_context_unref(FContext);
    FContext = nullptr;
  }
  if (FLoop) {
    pa_threaded_mainloop_free(FLoop);
    FLoop = nullptr;
  }
  FDevices.clear();
  // Resets the selection, so the next Init needs a new SelectRender.
  FSelected = -1;
}
