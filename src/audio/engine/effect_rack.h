#pragma once
// The effects attached to a channel, in order of priority (higher first, equal
// priorities in order of attachment). Attach and detach on any thread; the
// processing thread works on an immutable snapshot and never waits for them.

#include <atomic>
#include <memory>
#include <vector>

#include "audio/engine/channel_effect.h"

class TEffectRack {
 public:
  TEffectRack();
  void Attach(std::shared_ptr<TChannelEffect> effect, int priority = 0);
  // True when the effect was attached.
  bool Detach(const TChannelEffect* effect);
  void Clear();
  size_t Count() const;
  // Processing thread.
  void Process(int16_t* data, size_t frames);

 private:
  struct TEntry {
    std::shared_ptr<TChannelEffect> effect;
    int priority;
  };
  using TList = std::vector<TEntry>;
  std::atomic<std::shared_ptr<const TList>> FList;
};
