#pragma once
// A recording device opened at 44,100 Hz, stereo, 16-bit, delivering blocks of
// 20 ms to a callback on its own capture thread. The period is short because
// a sound waits on average half a period before the encoder sees it. When the sound server or the
// device cannot be opened, or goes away while running, the capture thread
// keeps delivering silent blocks clocked in real time and tries to reopen the
// device every two seconds, so everything downstream keeps running. Status
// changes are reported through a callback (capture thread).
//
// Lock rules: the libpulse loop thread hands captured bytes to the capture
// thread under FLock, held only for a copy. The callback runs without any lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/effect_rack.h"

class TRecordDevice {
 public:
  static constexpr size_t BlockBytes = 3528;  // 882 frames
  static constexpr std::chrono::milliseconds BlockPeriod{20};
  // A stalled consumer must not grow memory without end: at most 2 s wait.
  static constexpr size_t MaxPendingBytes = 352800;
  using BlockCallback = std::function<void(const int16_t* data, size_t bytes)>;
  enum class State { Opening, Capturing, Silent };
  using StatusCallback = std::function<void(State state, const std::string& detail)>;

  // `device` empty = the server's default recording device. Starts at once.
  TRecordDevice(std::string device, BlockCallback onBlock, StatusCallback onStatus = {});
  ~TRecordDevice();  // stops the capture thread; no callback runs afterwards
  TRecordDevice(const TRecordDevice&) = delete;
  TRecordDevice& operator=(const TRecordDevice&) = delete;

  const std::string& Device() const { return FDevice; }
  State CurrentState() const { return FState.load(); }
  uint64_t BlocksDelivered() const { return FBlocks.load(); }
  // Effects applied to each block before the callback sees it.
  TEffectRack& Effects() { return FEffects; }

 private:
  struct TSession;
  void Run();
  std::unique_ptr<TSession> TryOpen(std::string* why);
  void SetState(State state, const std::string& detail);
  void Deliver(int16_t* block);

  const std::string FDevice;
  BlockCallback FOnBlock;
  StatusCallback FOnStatus;
  TEffectRack FEffects;
  std::atomic<State> FState{State::Opening};
  std::atomic<uint64_t> FBlocks{0};

  std::mutex FLock;
  std::condition_variable FWake;
  std::vector<uint8_t> FCaptured;  // guarded by FLock
  bool FStop = false;              // guarded by FLock
  bool FLost = false;              // guarded by FLock: the session failed
  std::thread FThread;
};
