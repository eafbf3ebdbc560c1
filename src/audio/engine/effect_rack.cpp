/*
 * Keeps a channel's effects as an immutable shared list that is replaced whole. Attach and Detach
 * copy it, change the copy and swap it in with compare-and-swap, while Process runs each effect of
 * one loaded snapshot.
 */
#include "audio/engine/effect_rack.h"

#include <algorithm>

TEffectRack::TEffectRack() : FList(std::make_shared<const TList>()) {}

void TEffectRack::Attach(std::shared_ptr<TChannelEffect> effect, int priority) {
  if (!effect) return;
  auto current = FList.load();
  for (;;) {
    auto next = std::make_shared<TList>(*current);
    // Inserts before the first lower priority: with priorities 5, 0, 0 a new 0 goes to the end,
    // after the existing zeros.
    auto at = std::find_if(next->begin(), next->end(), [&](const TEntry& e) { return e.priority < priority; });
    next->insert(at, TEntry{effect, priority});
    // On failure current is reloaded with the list another thread stored, and the copy is rebuilt
    // from it.
    if (FList.compare_exchange_weak(current, std::shared_ptr<const TList>(std::move(next)))) return;
  }
}

bool TEffectRack::Detach(const TChannelEffect* effect) {
  auto current = FList.load();
  for (;;) {
    auto next = std::make_shared<TList>();
    for (const auto& e : *current)
      if (e.effect.get() != effect) next->push_back(e);
    const bool found = next->size() != current->size();
    // Nothing was removed, so the list is left as it is.
    if (!found) return false;
    if (FList.compare_exchange_weak(current, std::shared_ptr<const TList>(std::move(next)))) return true;
  }
}

void TEffectRack::Clear() { FList.store(std::make_shared<const TList>()); }

size_t TEffectRack::Count() const { return FList.load()->size(); }

void TEffectRack::Process(int16_t* data, size_t frames) {
  // The snapshot's shared pointers keep the list and its effects alive for the whole block, even
  // if they are detached meanwhile.
  auto list = FList.load();
  for (const auto& e : *list) e.effect->Process(data, frames);
}
