#pragma once
// Byte FIFO of owned blocks: one block per write, read from the head.
// Decouples a producer that writes arbitrary chunks from a consumer that wants
// fixed-size pieces. Plain C++ so that libpavona builds the same unit.
//
// Not thread-safe: exactly one thread at a time may call it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class TMemoryQueue {
 public:
  // Public tuning fields, read and written directly by users.
  int32_t ZeroQueueWait = 100;     // ms that Read sleeps on an empty queue; <= 0: never
  int32_t ZeroQueueWaitCount = 10; // carried for users, not consulted here
  int32_t ZeroQueueWaitOK = 10;    // carried for users, not consulted here
  int32_t Limit = 0;               // maximum number of blocks; <= 0: unlimited
  bool LimitForce = true;          // at the limit: drop the oldest block (true) or nothing

  TMemoryQueue() = default;
  TMemoryQueue(const TMemoryQueue&) = delete;
  TMemoryQueue& operator=(const TMemoryQueue&) = delete;

  // Appends a copy of len bytes as one block. Never blocks. At the limit the
  // data of this call is discarded (and with LimitForce the head block too).
  void Write(const void* data, int32_t len);

  // Copies up to len bytes from the head into data and returns the count.
  // Sleeps ZeroQueueWait ms whenever the queue is empty; returns short only
  // when it stays empty for one whole wait.
  int32_t Read(void* data, int32_t len);

  int32_t Count() const { return static_cast<int32_t>(FBlocks.size()); }
  // Sum of all block sizes, including already-read bytes of the head block.
  int32_t Length() const;
  // Unread bytes.
  int32_t TrueLength() const;
  void Clear() { FBlocks.clear(); }

 private:
  struct Block {
    std::vector<uint8_t> bytes;
    size_t position = 0;
  };
  std::deque<Block> FBlocks;
};
