#pragma once
// A music file playing on an output device: a TFileStream decoded on a feeder
// thread into a TOutputStream, kept about 300 ms ahead of the device. A tap,
// when given, receives a copy of every chunk the device gets (at the same
// level), for a mixer to take it elsewhere. Play, Stop, the level and the
// position are for the main thread.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/engine/file_stream.h"
#include "audio/engine/output_stream.h"
#include "audio/engine/push_stream.h"

class TFilePlayer {
 public:
  // nullptr with a reason when the file cannot be opened.
  static std::unique_ptr<TFilePlayer> Open(const std::string& path, std::string* error = nullptr,
                                           const std::string& device = {},
                                           std::shared_ptr<TPushStream> tap = nullptr);
  ~TFilePlayer();
  TFilePlayer(const TFilePlayer&) = delete;
  TFilePlayer& operator=(const TFilePlayer&) = delete;

  void Play();
  void Stop();
  // Playing until stopped or until the whole file has gone to the device.
  bool Playing() const { return FPlaying.load(); }
  void SetVolume(double factor) { FVolume.store(factor); }
  TFileStream& Stream() { return *FStream; }

 private:
  TFilePlayer(std::unique_ptr<TFileStream> stream, const std::string& device, std::shared_ptr<TPushStream> tap);
  void Feed();  // feeder thread

  std::unique_ptr<TFileStream> FStream;
  TOutputStream FOutput;
  const std::shared_ptr<TPushStream> FTap;
  std::atomic<double> FVolume{1.0};
  std::atomic<bool> FPlaying{false};
  // Counts Play calls, so that the feeder's end of the file never undoes a
  // Play that came while it was reading the last chunk.
  std::atomic<uint64_t> FStarts{0};
  std::mutex FLock;
  std::condition_variable FWake;
  bool FQuit = false;  // guarded by FLock
  std::thread FThread;
};
