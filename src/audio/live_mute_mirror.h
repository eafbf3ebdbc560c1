#pragma once
// The live mute is one setting shown by three buttons (Advance, Live effect and
// Internal pages). Each page's button reports clicks here and follows
// Changed; the value the chain reads is kept in TChainControls. Main thread.

#include <QObject>

#include "audio/chain_controls.h"

class TLiveMuteMirror : public QObject {
  Q_OBJECT
 public:
  explicit TLiveMuteMirror(TChainControls& controls, QObject* parent = nullptr);

  bool Muted() const { return FControls.SpeedLiveMute.load(); }
  void SetMuted(bool muted);
  // The Pause key: flips the setting from anywhere in the program.
  void Toggle() { SetMuted(!Muted()); }

 signals:
  void Changed(bool muted);

 private:
  TChainControls& FControls;
};
