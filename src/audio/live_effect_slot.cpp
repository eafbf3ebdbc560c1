/*
 * Keeps one factory-made effect on the current recording device's rack while the slot is enabled,
 * making a fresh effect for each device. Both Attach and SetDevice detach first, so the slot never
 * has two effects on racks at once.
 */
#include "audio/live_effect_slot.h"

#include "audio/engine/channel_effect.h"
#include "audio/engine/record_device.h"

TLiveEffectSlot::TLiveEffectSlot(TFactory make) : FMake(std::move(make)) {}
TLiveEffectSlot::~TLiveEffectSlot() { Detach(); }

void TLiveEffectSlot::SetEnabled(bool on) {
  if (on == FEnabled) return;
  FEnabled = on;
  if (on)
    Attach();
  else
    Detach();
}

void TLiveEffectSlot::SetDevice(TRecordDevice* device) {
  // Detach removes the effect from FDevice, so it must run before the pointer is replaced.
  Detach();
  FDevice = device;
  if (FEnabled) Attach();
}

void TLiveEffectSlot::Attach() {
  Detach();
  if (!FDevice) return;
  FEffect = FMake();
  FDevice->Effects().Attach(FEffect, 0);
}

void TLiveEffectSlot::Detach() {
  if (!FEffect) return;
  if (FDevice) FDevice->Effects().Detach(FEffect.get());
  FEffect.reset();
}
