/*
 * Captures what an output device plays, through TOrrinControl, and pushes the bytes into a channel
 * of the loopback mixer. SwitchOn builds the control, picks a device, checks its format, adds the
 * push channel and only then starts the worker. SwitchOff undoes this in reverse, ending the
 * worker before the channel and control are released, because the worker uses both. FTerminate,
 * FLock and FWake let SwitchOff wake the worker out of its wait at once.
 */
#include "audio/virtual_mix.h"

#include <chrono>

#include "audio/engine/mixer.h"
#include "audio/engine/push_stream.h"
#include "audio/orrin_control.h"

TVirtualMix::TVirtualMix(TMixer& mixerOfLoopback, QString programDir)
    : FMixer(mixerOfLoopback), FProgramDir(std::move(programDir)) {}

TVirtualMix::~TVirtualMix() { SwitchOff(); }

bool TVirtualMix::SwitchOn(const TChooser& choose) {
  if (IsOn()) return true;
  auto orrin = std::make_unique<TOrrinControl>(FProgramDir);
  if (!orrin->Ready()) return false;
  // The chooser is called only when there is at least one device and a chooser was given;
  // otherwise device 0 is taken.
  const int index = orrin->GetRenderCount() > 0 && choose ? choose(*orrin) : 0;
  orrin->SelectRender(index);
  int channels = 0, rate = 0;
  orrin->GetRenderWaveFormat(&channels, &rate);
  // A device that could not be prepared, or reports a format we cannot push,
  // leaves the mix off instead of silent with a half-built channel.
  if (!orrin->Ready() || channels < 1 || channels > 8 || rate < 8000 || rate > 384000) return false;
  FMasterOfLoopback = std::make_shared<TPushStream>(rate, channels, 2.0);
  FMixer.AddChannel(FMasterOfLoopback);
  FOrrinObj = std::move(orrin);
  FOrrinObj->Start();
  {
    std::lock_guard lock(FLock);
    FTerminate = false;
  }
  FWorker = std::thread([this] { Execute(); });
  return true;
}

void TVirtualMix::Execute() {
  try {
    const int waitTime = FOrrinObj->WaitTime();
    // The worker polls at half the library's wait time, at least 1 ms: a wait time of 10 gives 5
    // ms, and a wait time of 3 gives 1 ms.
    const auto sleep = std::chrono::milliseconds(waitTime / 2 < 2 ? 1 : waitTime / 2);
    std::unique_lock lock(FLock);
    while (!FTerminate) {
      lock.unlock();
      const uint8_t* data = nullptr;
      int32_t bytes = 0;
      const int32_t more = FOrrinObj->GetBuffer(&data, &bytes);
      if (bytes > 0) {
        FMasterOfLoopback->PutData(data, size_t(bytes));
        FBytesMoved.fetch_add(uint64_t(bytes));
      }
      lock.lock();
      // It sleeps only when GetBuffer reports nothing more pending; otherwise it loops straight
      // back to drain the next buffer. The predicate lets SwitchOff end the sleep early.
      if (more == 0) FWake.wait_for(lock, sleep, [this] { return FTerminate; });
    }
  } catch (...) {
    // Nothing leaves the worker; the mix simply falls silent.
  }
}

void TVirtualMix::SwitchOff() {
  if (!IsOn()) return;
  {
    std::lock_guard lock(FLock);
    FTerminate = true;
  }
  FWake.notify_all();
  if (FWorker.joinable()) FWorker.join();
  FOrrinObj->Stop();
  FMixer.RemoveChannel(FMasterOfLoopback.get());
  FMasterOfLoopback.reset();
  FOrrinObj.reset();
}

int TVirtualMix::Rate() const { return FMasterOfLoopback ? FMasterOfLoopback->Rate() : 0; }
int TVirtualMix::Channels() const { return FMasterOfLoopback ? FMasterOfLoopback->Channels() : 0; }
