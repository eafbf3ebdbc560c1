/*
 * The constructor starts a feeder thread. It sleeps on FWake until playing with room ahead, then
 * calls the procedure for one chunk outside FLock and queues it on a 1 s TOutputStream. The
 * destructor sets FQuit and joins.
 */
#include "audio/engine/procedure_stream.h"

#include <chrono>
#include <vector>

TProcedureStream::TProcedureStream(Procedure procedure, const std::string& device)
    : FProcedure(std::move(procedure)), FOutput(44100, 2, device, 1.0) {
  FThread = std::thread([this] { Feed(); });
}

TProcedureStream::~TProcedureStream() {
  {
    std::lock_guard lock(FLock);
    FQuit = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TProcedureStream::Play() {
  {
    std::lock_guard lock(FLock);
    FPlaying = true;
  }
  FWake.notify_all();
}

void TProcedureStream::Stop() {
  std::lock_guard lock(FLock);
  FPlaying = false;
}

bool TProcedureStream::Playing() const {
  std::lock_guard lock(FLock);
  return FPlaying;
}

void TProcedureStream::Feed() {
  using Clock = std::chrono::steady_clock;
  constexpr size_t kFrames = 2205;  // 50 ms
  // Three 50 ms chunks: 3 · 2205 · 4 = 26,460 bytes.
  constexpr size_t kAhead = 3 * kFrames * 4;
  constexpr auto kChunkTime = std::chrono::milliseconds(50);
  std::vector<int16_t> pcm(kFrames * 2);
  // Without a device nothing drains the output: pace by the clock instead.
  Clock::time_point due = Clock::now();
  std::unique_lock lock(FLock);
  while (!FQuit) {
    const bool device = FOutput.Open();
    if (!FPlaying || (device && FOutput.QueuedBytes() >= kAhead) || (!device && Clock::now() < due)) {
      // Timed: nothing signals when the device drains, when the clock passes or when Stop runs.
      FWake.wait_for(lock, std::chrono::milliseconds(10));
      // While stopped, `due` tracks now, so resuming does not rush to catch up.
      if (!FPlaying) due = Clock::now();
      continue;
    }
    lock.unlock();
    FProcedure(pcm.data(), pcm.size());
    FOutput.PutData(pcm.data(), pcm.size() * sizeof(int16_t));
    due += kChunkTime;
    lock.lock();
  }
}
