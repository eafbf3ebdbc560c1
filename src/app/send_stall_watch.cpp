#include "app/send_stall_watch.h"

void TSendStallWatch::Begin(uint32_t nowMs, uint32_t bytesPerSecond) {
  FLastWritten = 0;
  FLastProgressMs = nowMs;
  FBytesPerSecond = bytesPerSecond;
}

bool TSendStallWatch::Stalled(uint64_t writtenTotal, int64_t pending, uint32_t nowMs) {
  if (writtenTotal != FLastWritten || pending <= 0) {
    FLastWritten = writtenTotal;
    FLastProgressMs = nowMs;
  }
  if (pending <= 0) return false;
  if (FBytesPerSecond > 0 && pending > int64_t{FBytesPerSecond} * (kLimitMs / 1000)) return true;
  return static_cast<uint32_t>(nowMs - FLastProgressMs) >= kLimitMs;
}
