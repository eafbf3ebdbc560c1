#pragma once
// The offline relay's bounded queue of received blocks, shared by the
// receiving thread (writes), the playback threads (one reader each) and the
// trimming tick. Every player reads the whole stream from its own position,
// so several players hear the same audio; a block leaves the queue once every
// player has read it, or when the queue is trimmed or full.
//
// Thread-safe: one lock, held only for copies; waiting readers sleep on a
// condition variable, so a writer never waits for a reader.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

class TRelayQueue {
 public:
  static constexpr int kLimit = 100;  // blocks; at the limit the oldest block makes room

  // Appends a copy of `len` bytes as one block (nothing for len 0). At the
  // limit the oldest block is dropped first; a player that had not read it
  // goes on with the next one.
  void Write(const void* data, size_t len);
  int Count() const;
  // Removes blocks from the head while more than `blocks` are held.
  void TrimTo(int blocks);
  void Clear();

  // A new player starts at the oldest block held.
  int AddReader();
  void RemoveReader(int id);
  int Readers() const;
  // Copies up to `len` unread bytes for the player; 0 when it has read everything.
  size_t Read(int id, void* data, size_t len);
  // Blocks not yet (completely) read by the player.
  int Unread(int id) const;
  // Sleeps until the player has at least `blocks` unread blocks, Wake() is
  // called or `timeout` passes; true when the blocks are there.
  bool WaitForUnread(int id, int blocks, std::chrono::milliseconds timeout);
  // Wakes every waiting player (closing, disconnecting).
  void Wake();

 private:
  struct TReader {
    uint64_t block = 0;  // sequence number of the next block to read
    size_t offset = 0;   // bytes of it already read
  };
  int UnreadLocked(const TReader& r) const;
  void DropReadBlocks();

  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::vector<uint8_t>> FBlocks;
  uint64_t FHead = 0;  // sequence number of FBlocks.front()
  std::map<int, TReader> FReaders;
  int FNextReader = 1;
  uint64_t FWakes = 0;
};
