#include "audio/engine/record_device.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/pulse_stream.h"
#include "audio/engine/thread_priority.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {
constexpr size_t kFrameBytes = 4;
}  // namespace

// One open connection to the device: loop, context, stream, torn down in
// reverse order of construction.
struct TRecordDevice::TSession {
  // The stream goes first, under the loop's lock: until then the loop thread
  // may be copying a piece into `work`, so the buffers must outlive it.
  ~TSession() { stream.reset(); }

  // Loop thread only: the samples being handed on, and the priority raise.
  std::vector<int16_t> work = std::vector<int16_t>(MaxBlockBytes / 2);
  uint8_t partial[kFrameBytes] = {};  // bytes of a frame split between two pieces
  size_t partialBytes = 0;
  bool raised = false;
  TPulseMainloop loop;
  // Inline transfer: with shared memory each 20 ms block maps and unmaps the
  // server's pool on the loop thread, which costs far more than the copy.
  TPulseContext context{loop, "Tavirel", false};
  std::unique_ptr<TPulseStream> stream;
};

TRecordDevice::TRecordDevice(std::string device, BlockCallback onBlock, StatusCallback onStatus)
    : FDevice(std::move(device)), FOnBlock(std::move(onBlock)), FOnStatus(std::move(onStatus)) {
  FThread = std::thread([this] { Run(); });
}

TRecordDevice::~TRecordDevice() {
  {
    std::lock_guard lock(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TRecordDevice::SetState(State state, const std::string& detail) {
  const State old = FState.exchange(state);
  if (old != state && FOnStatus) {
    try {
      FOnStatus(state, detail);
    } catch (...) {
    }
  }
}

// Loop thread, the loop's lock held. Hands the piece on at once in whole
// frames; a hole in the stream (data null) is silence.
void TRecordDevice::Captured(TSession& s, const void* data, size_t bytes) {
  if (!s.raised) {
    RaiseCurrentThreadPriority();  // tried once per session
    s.raised = true;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  auto* out = reinterpret_cast<uint8_t*>(s.work.data());
  size_t filled = 0;
  const auto flush = [&] {
    if (filled == 0) return;
    Deliver(s.work.data(), filled);
    filled = 0;
  };
  if (s.partialBytes > 0) {
    std::memcpy(out, s.partial, s.partialBytes);
    filled = s.partialBytes;
    s.partialBytes = 0;
  }
  while (bytes > 0) {
    const size_t n = std::min(bytes, MaxBlockBytes - filled);
    if (p)
      std::memcpy(out + filled, p, n);
    else
      std::memset(out + filled, 0, n);
    filled += n;
    bytes -= n;
    if (p) p += n;
    if (filled == MaxBlockBytes) flush();
  }
  const size_t whole = filled / kFrameBytes * kFrameBytes;
  s.partialBytes = filled - whole;
  std::memcpy(s.partial, out + whole, s.partialBytes);
  filled = whole;
  flush();
}

std::unique_ptr<TRecordDevice::TSession> TRecordDevice::TryOpen(std::string* why) {
  try {
    auto s = std::make_unique<TSession>();
    if (!s->context.Connect()) {
      *why = "sound server: " + s->context.Error();
      return nullptr;
    }
    s->stream = std::make_unique<TPulseStream>(s->context, "Tavirel capture", 44100, 2);
    TSession* session = s.get();
    auto onRead = [this, session](const void* data, size_t bytes) { Captured(*session, data, bytes); };
    // The server delivers each period as it completes: a 20 ms fragment.
    if (!s->stream->ConnectRecord(FDevice, BlockBytes, onRead)) {
      *why = "device " + (FDevice.empty() ? std::string("(default)") : FDevice) + ": " + s->stream->Error();
      return nullptr;
    }
    return s;
  } catch (const std::exception& e) {
    *why = e.what();
    return nullptr;
  }
}

void TRecordDevice::Deliver(int16_t* block, size_t bytes) {
  try {
    FEffects.Process(block, bytes / kFrameBytes);
    FOnBlock(block, bytes);
  } catch (...) {
    // The callback's faults stay on this side of the thread boundary.
  }
  FBlocks.fetch_add(1);
}

void TRecordDevice::Run() {
  RaiseCurrentThreadPriority();  // it delivers the silent blocks
  std::unique_ptr<TSession> session;
  std::vector<int16_t> silence(BlockBytes / 2, 0);
  Clock::time_point nextAttempt = Clock::now();
  Clock::time_point nextSilent = Clock::now();
  std::unique_lock lock(FLock);
  while (!FStop) {
    if (!session && Clock::now() >= nextAttempt) {
      lock.unlock();
      std::string why;
      auto opened = TryOpen(&why);
      if (opened) {
        session = std::move(opened);
        SetState(State::Capturing, FDevice);
      } else {
        nextAttempt = Clock::now() + 2s;
        nextSilent = std::max(nextSilent, Clock::now());
        SetState(State::Silent, why);
      }
      lock.lock();
      continue;
    }
    if (session) {
      // The loop thread delivers; this thread only watches for the end.
      FWake.wait_for(lock, 200ms, [&] { return FStop; });
      if (FStop) break;
      if (!session->stream->Alive() || !session->context.Alive()) {
        lock.unlock();
        session.reset();  // tear down off the loop's thread, without our lock
        SetState(State::Silent, "device lost: " + FDevice);
        lock.lock();
        nextAttempt = Clock::now() + 2s;
        nextSilent = Clock::now();
      }
      continue;
    }
    // Silent capture: one block of zeros every period of real time.
    if (FWake.wait_until(lock, nextSilent, [&] { return FStop; })) break;
    nextSilent += BlockPeriod;
    if (Clock::now() - nextSilent > 1s) nextSilent = Clock::now();  // after a long stall, do not burst
    std::fill(silence.begin(), silence.end(), 0);  // effects work in place
    lock.unlock();
    Deliver(silence.data(), BlockBytes);
    lock.lock();
  }
  lock.unlock();
  session.reset();
}
