#pragma once
// The copies of the master signal waiting for the meter tick. The sink appends
// one block per captured buffer; the tick takes fixed-size pieces from the head.
// Main thread only.

#include <QByteArray>
#include <deque>

class TMeterQueue {
 public:
  // Appends a block; when more than two are already waiting, the oldest is
  // dropped first, so the meters always show recent audio.
  void Append(QByteArray block);

  // Fills out with exactly len bytes taken from the oldest blocks. A block that
  // yields less than was still missing is used up and removed. Returns false
  // when the queue runs dry first; the bytes consumed on the way are gone.
  bool Gather(char* out, int len);

  int Count() const { return static_cast<int>(FBlocks.size()); }
  // Unread bytes over all blocks.
  int PendingBytes() const;
  void Clear() { FBlocks.clear(); }

 private:
  struct Block {
    QByteArray bytes;
    int position = 0;
  };
  std::deque<Block> FBlocks;
};
