#pragma once
// A decode-only mixer: when read, it pulls from its sources, converts each to
// 44,100 Hz stereo 16-bit and sums them. Whatever the sources cannot deliver
// comes out as silence. Sources are added and removed on any thread; the list
// is published as an immutable snapshot, so the reader never takes a lock that
// the adding thread holds.

#include <atomic>
#include <memory>
#include <vector>

#include "audio/engine/mixer_source.h"

class TMixer {
 public:
  TMixer();
  ~TMixer();

  void AddChannel(std::shared_ptr<TMixerSource> source);
  void RemoveChannel(const TMixerSource* source);
  size_t ChannelCount() const;

  // Reading thread only (one reader). Always fills all `bytes` (whole frames;
  // a trailing odd part is zeroed) and returns `bytes`.
  size_t GetData(void* buffer, size_t bytes);

 private:
  struct TInput;
  using TInputs = std::vector<std::shared_ptr<TInput>>;
  std::atomic<std::shared_ptr<const TInputs>> FInputs;
};
