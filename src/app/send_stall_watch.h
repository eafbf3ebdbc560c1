#pragma once
// Notices a server that stopped taking data while the connection stays open.
// The socket then still accepts writes into its buffers, so no write error
// ever comes; without this the broadcast would hang silently and never reconnect.

#include <cstdint>

class TSendStallWatch {
 public:
  static constexpr uint32_t kLimitMs = 10000;  // ten seconds of audio

  // `bytesPerSecond`: encoded rate, 0 when unknown. With it, a backlog of
  // more than ten seconds of audio counts as a stall too (a server far too slow).
  void Begin(uint32_t nowMs, uint32_t bytesPerSecond = 0);

  // Main thread, once a second and after writes: `writtenTotal` is what the
  // socket has handed to the system so far, `pending` what still waits in its
  // buffer. True when nothing has moved for ten seconds while data waits.
  bool Stalled(uint64_t writtenTotal, int64_t pending, uint32_t nowMs);

 private:
  uint64_t FLastWritten = 0;
  uint32_t FLastProgressMs = 0;
  uint32_t FBytesPerSecond = 0;
};
