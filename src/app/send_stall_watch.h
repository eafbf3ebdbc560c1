#pragma once
// Notices a server that stopped taking data while the connection stays open.
// The socket then still accepts writes into its buffers, so no write error
// ever comes; without this the broadcast would hang silently and never reconnect.

#include <QString>
#include <cstdint>

// How far a source connection has got, as the stall watch looks at it.
struct TSendProgress {
  // Grows only when the server takes data: the right edge of the window the
  // server's system offers (it moves when the server's program reads), or,
  // where the system does not tell the window, what it has acknowledged.
  uint64_t server = 0;
  uint64_t offered = 0;  // bytes handed to the connection so far
  int64_t pending = 0;   // bytes offered that the server's system has not acknowledged
};

class TSendStallWatch {
 public:
  static constexpr uint32_t kLimitMs = 10000;  // ten seconds of audio
  // What the user is told when a connection ends by this rule.
  static QString Message();

  // `bytesPerSecond`: encoded rate, 0 when unknown. With it, a backlog of
  // more than ten seconds of audio counts as a stall too (a server far too slow).
  void Begin(uint32_t nowMs, uint32_t bytesPerSecond = 0);

  // Main thread, once a second. True when for ten seconds the server made no
  // progress, or the backlog holds more than ten seconds of audio. Progress
  // means: since the last progress, the server took something, and at least
  // half of what was offered meanwhile; with nothing offered and nothing
  // pending there is nothing to take, which counts as progress too.
  //
  // Why half and not any byte: a server that has stopped reading still grows
  // the window it offers for a while (its system enlarges the buffer as data
  // arrives), by a fraction of the stream's rate; counting that as progress
  // would let a paused server hold the broadcast for twice as long.
  bool Stalled(const TSendProgress& progress, uint32_t nowMs);

 private:
  TSendProgress FBase;  // at the last progress
  uint32_t FBaseMs = 0;
  uint32_t FBytesPerSecond = 0;
};
