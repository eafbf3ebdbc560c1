#pragma once
// The newest 100 ms of a capture's blocks, whatever their size: a frequency
// counted over one short block (20 ms) is too coarse to tell tones apart.

#include <cstddef>
#include <cstdint>
#include <vector>

class TRecentSamples {
 public:
  static constexpr size_t kSamples = 8820;  // 100 ms of 44.1 kHz stereo

  // Capture thread. True once 100 ms are held; Data() then holds the newest.
  bool Add(const int16_t* s, size_t samples) {
    FSamples.insert(FSamples.end(), s, s + samples);
    if (FSamples.size() > kSamples) FSamples.erase(FSamples.begin(), FSamples.end() - kSamples);
    return FSamples.size() == kSamples;
  }
  const int16_t* Data() const { return FSamples.data(); }

 private:
  std::vector<int16_t> FSamples;
};
