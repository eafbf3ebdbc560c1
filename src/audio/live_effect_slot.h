#pragma once
// One effect of the live input that belongs to the station rather than to a
// device: while it is on it sits on the recording device's effect rack, and
// it goes onto each device opened later (a new one, made by the factory).
// Main thread.

#include <functional>
#include <memory>

class TChannelEffect;
class TRecordDevice;

class TLiveEffectSlot {
 public:
  using TFactory = std::function<std::shared_ptr<TChannelEffect>()>;

  explicit TLiveEffectSlot(TFactory make);
  ~TLiveEffectSlot();
  TLiveEffectSlot(const TLiveEffectSlot&) = delete;
  TLiveEffectSlot& operator=(const TLiveEffectSlot&) = delete;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool on);
  // The effect on the current device; null while off or without a device.
  TChannelEffect* Effect() const { return FEffect.get(); }
  bool Attached() const { return FEffect != nullptr; }

  // The device the effect sits on (null: none). Called before a device
  // closes (with null) and after the next one opened.
  void SetDevice(TRecordDevice* device);

 private:
  void Attach();
  void Detach();

  TFactory FMake;
  TRecordDevice* FDevice = nullptr;
  std::shared_ptr<TChannelEffect> FEffect;
  bool FEnabled = false;
};
