#include "audio/engine/push_stream.h"

#include <algorithm>

TPushStream::TPushStream(int rate, int channels, double maxSeconds)
    : FRate(rate), FChannels(channels), FMaxBytes(static_cast<size_t>(maxSeconds * rate) * channels * 2) {}

void TPushStream::PutData(const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  std::lock_guard lock(FLock);
  FData.insert(FData.end(), p, p + bytes);
  if (FData.size() > FMaxBytes) {
    const size_t frame = FChannels * 2;
    size_t drop = FData.size() - FMaxBytes;
    drop += (frame - drop % frame) % frame;
    FData.erase(FData.begin(), FData.begin() + std::min(drop, FData.size()));
  }
}

size_t TPushStream::ReadFrames(int16_t* dst, size_t frames) {
  const size_t frame = FChannels * 2;
  std::lock_guard lock(FLock);
  const size_t n = std::min(frames, FData.size() / frame);
  auto* out = reinterpret_cast<uint8_t*>(dst);
  std::copy_n(FData.begin(), n * frame, out);
  FData.erase(FData.begin(), FData.begin() + n * frame);
  return n;
}

void TPushStream::Clear() {
  std::lock_guard lock(FLock);
  FData.clear();
}

size_t TPushStream::BufferedBytes() const {
  std::lock_guard lock(FLock);
  return FData.size();
}
