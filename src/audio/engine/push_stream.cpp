/*
 * Keeps incoming PCM bytes in one vector with a read offset, guarded by one mutex: PutData appends
 * and discards the oldest whole frames beyond the size bound, ReadFrames copies whole frames out
 * and advances the offset.
 */
#include "audio/engine/push_stream.h"

#include <algorithm>
#include <cstring>

TPushStream::TPushStream(int rate, int channels, double maxSeconds)
    : FRate(rate), FChannels(channels), FMaxBytes(static_cast<size_t>(maxSeconds * rate) * channels * 2) {}

void TPushStream::PutData(const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  std::lock_guard lock(FLock);
  // Compacts only once the read part is at least half the vector, so the erase's cost is spread
  // over many appends.
  if (FHead > 0 && FHead >= FData.size() / 2) {
    FData.erase(FData.begin(), FData.begin() + FHead);
    FHead = 0;
  }
  FData.insert(FData.end(), p, p + bytes);
  const size_t unread = FData.size() - FHead;
  if (unread > FMaxBytes) {
    const size_t frame = FChannels * 2;
    size_t drop = unread - FMaxBytes;
    // Rounds the drop up to whole frames: with 4-byte frames an excess of 5 bytes drops 8.
    drop += (frame - drop % frame) % frame;
    FHead += std::min(drop, unread);
  }
}

size_t TPushStream::ReadFrames(int16_t* dst, size_t frames) {
  const size_t frame = FChannels * 2;
  std::lock_guard lock(FLock);
  const size_t n = std::min(frames, (FData.size() - FHead) / frame);
  if (n > 0) std::memcpy(dst, FData.data() + FHead, n * frame);
  FHead += n * frame;
  // Once everything is read the vector is emptied, so the next PutData starts at offset zero
  // without an erase.
  if (FHead == FData.size()) {
    FData.clear();
    FHead = 0;
  }
  return n;
}

void TPushStream::Clear() {
  std::lock_guard lock(FLock);
  FData.clear();
  FHead = 0;
}

size_t TPushStream::BufferedBytes() const {
  std::lock_guard lock(FLock);
  return FData.size() - FHead;
}
