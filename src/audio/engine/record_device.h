#pragma once
// A recording device opened at 44,100 Hz, stereo, 16-bit. Captured audio goes
// to a callback as soon as the sound server hands it over, in blocks of whole
// frames of at most MaxBlockBytes (the server's period is asked to be 20 ms):
// a sound waits on average half a period before the encoder sees it, so the
// period is short and nothing waits for a block to fill. When the sound
// server or the device cannot be opened, or goes away while running, silent
// 20 ms blocks clocked in real time take over and the device is tried again
// every two seconds, so everything downstream keeps running. Status changes
// are reported through a callback.
//
// Threads: while the device delivers, the callback runs on the libpulse loop
// thread (raised priority, the loop's lock held; the capture thread). While
// silent it runs on this object's own thread, which also opens and closes the
// device. Never both at once, and never after the destructor returned.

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
  static constexpr size_t BlockBytes = 3528;  // one period: 882 frames, 20 ms
  static constexpr std::chrono::milliseconds BlockPeriod{20};
  // A larger piece (after a stall) is cut into blocks of at most this size.
  static constexpr size_t MaxBlockBytes = 2 * BlockBytes;
  using BlockCallback = std::function<void(const int16_t* data, size_t bytes)>;
  enum class State { Opening, Capturing, Silent };
  using StatusCallback = std::function<void(State state, const std::string& detail)>;

  // `device` empty = the server's default recording device. Starts at once.
  TRecordDevice(std::string device, BlockCallback onBlock, StatusCallback onStatus = {});
  ~TRecordDevice();  // stops capture; no callback runs afterwards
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
  void Deliver(int16_t* block, size_t bytes);
  void Captured(TSession& session, const void* data, size_t bytes);  // loop thread

  const std::string FDevice;
  BlockCallback FOnBlock;
  StatusCallback FOnStatus;
  TEffectRack FEffects;
  std::atomic<State> FState{State::Opening};
  std::atomic<uint64_t> FBlocks{0};

  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;  // guarded by FLock
  std::thread FThread;
};
