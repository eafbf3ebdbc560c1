#include "audio/engine/record_device.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "audio/engine/pulse_stream.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One open connection to the device: loop, context, stream, torn down in
// reverse order of construction.
struct TRecordDevice::TSession {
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

std::unique_ptr<TRecordDevice::TSession> TRecordDevice::TryOpen(std::string* why) {
  try {
    auto s = std::make_unique<TSession>();
    if (!s->context.Connect()) {
      *why = "sound server: " + s->context.Error();
      return nullptr;
    }
    s->stream = std::make_unique<TPulseStream>(s->context, "Tavirel capture", 44100, 2);
    auto onRead = [this](const void* data, size_t bytes) {  // libpulse loop thread
      bool blockReady = false;
      {
        std::lock_guard lock(FLock);
        if (data) {
          const auto* p = static_cast<const uint8_t*>(data);
          FCaptured.insert(FCaptured.end(), p, p + bytes);
        } else {
          FCaptured.insert(FCaptured.end(), bytes, 0);  // a hole in the stream: silence
        }
        if (FCaptured.size() > MaxPendingBytes)
          FCaptured.erase(FCaptured.begin(), FCaptured.end() - MaxPendingBytes);
        blockReady = FCaptured.size() >= BlockBytes;
      }
      // The server hands data over in small pieces; waking the capture thread
      // for each one would only send it back to sleep until a block is full.
      if (blockReady) FWake.notify_one();
    };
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

void TRecordDevice::Deliver(int16_t* block) {
  try {
    FEffects.Process(block, BlockBytes / 4);
    FOnBlock(block, BlockBytes);
  } catch (...) {
    // The callback's faults stay on this side of the thread boundary.
  }
  FBlocks.fetch_add(1);
}

void TRecordDevice::Run() {
  std::unique_ptr<TSession> session;
  std::vector<int16_t> block(BlockBytes / 2);
  Clock::time_point nextAttempt = Clock::now();
  Clock::time_point nextSilent = Clock::now();
  std::unique_lock lock(FLock);
  while (!FStop) {
    if (!session && Clock::now() >= nextAttempt) {
      lock.unlock();
      std::string why;
      auto opened = TryOpen(&why);
      lock.lock();
      if (opened) {
        session = std::move(opened);
        FLost = false;
        FCaptured.clear();
        lock.unlock();
        SetState(State::Capturing, FDevice);
        lock.lock();
      } else {
        nextAttempt = Clock::now() + 2s;
        nextSilent = std::max(nextSilent, Clock::now());
        lock.unlock();
        SetState(State::Silent, why);
        lock.lock();
      }
      continue;
    }
    if (session) {
      FWake.wait_for(lock, 200ms, [&] {
        return FStop || FCaptured.size() >= BlockBytes || !session->stream->Alive() || !session->context.Alive();
      });
      if (FStop) break;
      if (FCaptured.size() >= BlockBytes) {
        std::memcpy(block.data(), FCaptured.data(), BlockBytes);
        FCaptured.erase(FCaptured.begin(), FCaptured.begin() + BlockBytes);
        lock.unlock();
        Deliver(block.data());
        lock.lock();
      } else if (!session->stream->Alive() || !session->context.Alive()) {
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
    std::fill(block.begin(), block.end(), 0);
    lock.unlock();
    Deliver(block.data());
    lock.lock();
  }
  lock.unlock();
  session.reset();
}
