/*
 * Writes the mute flag to the shared chain controls, then emits Changed so every page's button
 * follows it.
 */
#include "audio/live_mute_mirror.h"

TLiveMuteMirror::TLiveMuteMirror(TChainControls& controls, QObject* parent)
    : QObject(parent), FControls(controls) {}

void TLiveMuteMirror::SetMuted(bool muted) {
  FControls.SpeedLiveMute.store(muted);
  emit Changed(muted);
}
