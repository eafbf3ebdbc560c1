#pragma once
// Gathers the copies of one signal that the record callback sends to the
// main thread until a batch is full, so that the views receive about one
// message per 100 ms however short the capture period is. The views (meters,
// scope, FFT, wizard) need at least that much audio per look anyway.
// Capture thread only.

#include <QByteArray>
#include <cstddef>

class TMeterBatch {
 public:
  // Batches of at least `bytes`; 0 or 1 hands every block on at once.
  explicit TMeterBatch(size_t bytes) : FBytes(bytes) {}

  void SetBytes(size_t bytes) {
    FBytes = bytes;
    Clear();
  }
  size_t Bytes() const { return FBytes; }

  // Appends a block. True when the batch is full: `out` then holds it, and
  // the next block starts a new batch.
  bool Add(const void* data, size_t bytes, QByteArray& out);
  // Drops what was gathered (a view went away: its old samples are stale).
  void Clear() { FPending.clear(); }

 private:
  size_t FBytes;
  QByteArray FPending;
};
