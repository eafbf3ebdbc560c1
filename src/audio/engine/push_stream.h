#pragma once
// A stream fed by writes from any thread and read by its mixer (usually on the
// capture thread). The internal lock is held only for a copy, never across a
// wait, so a reader never waits for more than a memcpy of another thread.

#include <cstdint>
#include <vector>
#include <mutex>

#include "audio/engine/mixer_source.h"

class TPushStream : public TMixerSource {
 public:
  // `maxSeconds` bounds what an unread stream may hold; the oldest data goes first.
  TPushStream(int rate, int channels, double maxSeconds = 10.0);

  int Rate() const override { return FRate; }
  int Channels() const override { return FChannels; }
  // Any thread. A trailing partial frame is kept until the rest arrives.
  void PutData(const void* data, size_t bytes);
  size_t ReadFrames(int16_t* dst, size_t frames) override;
  void Clear();
  size_t BufferedBytes() const;

 private:
  const int FRate;
  const int FChannels;
  const size_t FMaxBytes;
  mutable std::mutex FLock;
  // Unread bytes are FData[FHead..]; the read part is dropped when it grows.
  std::vector<uint8_t> FData;
  size_t FHead = 0;
};
