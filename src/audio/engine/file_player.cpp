/*
 * Decodes a file in 100 ms chunks on a feeder thread, feeding the output device and the tap if
 * there is one. Play and Stop only flip atomics that the feeder polls, and the destructor stops
 * the thread through FQuit.
 */
#include "audio/engine/file_player.h"

#include <chrono>
#include <vector>

#include "audio/engine/sample_clamp.h"

std::unique_ptr<TFilePlayer> TFilePlayer::Open(const std::string& path, std::string* error,
                                               const std::string& device, std::shared_ptr<TPushStream> tap) {
  auto stream = TFileStream::Open(path, error);
  if (!stream) return nullptr;
  return std::unique_ptr<TFilePlayer>(new TFilePlayer(std::move(stream), device, std::move(tap)));
}

TFilePlayer::TFilePlayer(std::unique_ptr<TFileStream> stream, const std::string& device,
                         std::shared_ptr<TPushStream> tap)
    : FStream(std::move(stream)), FOutput(44100, 2, device), FTap(std::move(tap)) {
  FThread = std::thread([this] { Feed(); });
}

TFilePlayer::~TFilePlayer() {
  {
    // FQuit is set under the lock, so the feeder cannot miss it between its check and its wait.
    std::lock_guard lock(FLock);
    FQuit = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TFilePlayer::Play() {
  FStarts.fetch_add(1);
  FPlaying.store(true);
  FWake.notify_all();
}

void TFilePlayer::Stop() { FPlaying.store(false); }

void TFilePlayer::Feed() {
  constexpr size_t kChunk = 4410;         // 100 ms
  // Three chunks of 4,410 frames at 4 bytes each: 52,920 bytes, about 300 ms.
  constexpr size_t kAhead = 3 * kChunk * 4;  // bytes kept queued for the device
  std::vector<int16_t> pcm(kChunk * 2);
  std::unique_lock lock(FLock);
  while (!FQuit) {
    if (!FPlaying.load() || FOutput.QueuedBytes() >= kAhead) {
      // Timed, because the device draining its queue sends no signal; the feeder checks again
      // every 20 ms.
      FWake.wait_for(lock, std::chrono::milliseconds(20));
      continue;
    }
    // Decoding runs unlocked, so the destructor never waits on a read.
    lock.unlock();
    const uint64_t starts = FStarts.load();
    const size_t got = FStream->ReadFrames(pcm.data(), kChunk);
    const double volume = FVolume.load();
    if (volume != 1.0)
      for (size_t i = 0; i < got * 2; ++i) pcm[i] = ClampSample(pcm[i] * volume);
    if (got > 0) {
      FOutput.PutData(pcm.data(), got * 4);
      if (FTap) FTap->PutData(pcm.data(), got * 4);
    }
    // A short read ends playback only if no Play came since this read began.
    if (got < kChunk && FStarts.load() == starts) FPlaying.store(false);  // the end of the file
    lock.lock();
  }
}
