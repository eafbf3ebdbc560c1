/*
 * Builds the stall message and applies the stall rule against a baseline that moves forward at
 * each sign of progress.
 */
#include "app/send_stall_watch.h"

#include "net/socket_error_text.h"

QString TSendStallWatch::Message() {
  return TSocketErrorText::Prefixed(
      QStringLiteral("サーバーが 10 秒間データを受け取りませんでした。サーバーか回線が止まっている可能性があります。"));
}

void TSendStallWatch::Begin(uint32_t nowMs, uint32_t bytesPerSecond) {
  FBase = TSendProgress();
  FBaseMs = nowMs;
  FBytesPerSecond = bytesPerSecond;
}

bool TSendStallWatch::Stalled(const TSendProgress& p, uint32_t nowMs) {
  // Backlog rule: at 16000 bytes per second, more than 160000 pending bytes is a stall at once; 0
  // turns it off.
  if (FBytesPerSecond > 0 && p.pending > int64_t{FBytesPerSecond} * (kLimitMs / 1000)) return true;
  const uint64_t offered = p.offered - FBase.offered;
  const uint64_t taken = p.server - FBase.server;
  const bool idle = offered == 0 && p.pending <= 0;
  // Example: with 1000 bytes offered since the base, 600 taken moves the base but 400 does not,
  // and the ten seconds keep running.
  if (taken * 2 >= offered && (taken > 0 || idle)) {
    FBase = p;
    FBaseMs = nowMs;
    return false;
  }
  return static_cast<uint32_t>(nowMs - FBaseMs) >= kLimitMs;
}
