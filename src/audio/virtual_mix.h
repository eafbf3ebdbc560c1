#pragma once
// The virtual mix: the sound an output device plays, captured through
// liborrin.so and pushed into the loopback mixer, which converts it to
// 44.1 kHz stereo for the processing chain. SwitchOn and SwitchOff run on the
// main thread; a worker thread moves the captured bytes while it is on.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TMixer;
class TOrrinControl;
class TPushStream;

class TVirtualMix {
 public:
  // Chooses the device to capture (an index of the library's list) once the
  // library is ready; called only when it has at least one device.
  using TChooser = std::function<int(TOrrinControl&)>;

  TVirtualMix(TMixer& mixerOfLoopback, QString programDir);
  ~TVirtualMix();  // switches off
  TVirtualMix(const TVirtualMix&) = delete;
  TVirtualMix& operator=(const TVirtualMix&) = delete;

  // Loads the library and starts capturing. False when the library is
  // missing or partial, or the device cannot be prepared: then nothing is
  // left behind.
  bool SwitchOn(const TChooser& choose);
  // Ends the worker (at once, even in its sleep), stops capturing, takes the
  // push channel out of the mixer and unloads the library.
  void SwitchOff();
  bool IsOn() const { return FOrrinObj != nullptr; }
  TOrrinControl* OrrinObj() const { return FOrrinObj.get(); }
  // The push channel's format (the captured device's), 0 while off.
  int Rate() const;
  int Channels() const;
  uint64_t BytesMoved() const { return FBytesMoved.load(); }

 private:
  void Execute();  // worker thread

  TMixer& FMixer;
  const QString FProgramDir;
  std::unique_ptr<TOrrinControl> FOrrinObj;
  std::shared_ptr<TPushStream> FMasterOfLoopback;
  std::thread FWorker;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FTerminate = false;  // guarded by FLock
  std::atomic<uint64_t> FBytesMoved{0};
};
