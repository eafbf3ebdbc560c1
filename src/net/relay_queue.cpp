/*
 * Blocks sit in a deque whose front has sequence number FHead, and each reader in FReaders keeps
 * the sequence number and offset of its next byte. Write and Read copy under FLock, and after a
 * read or a reader's removal DropReadBlocks pops every block all readers have passed. Wake bumps
 * FWakes so that a waiting reader returns even when no block arrived.
 */
#include "net/relay_queue.h"

#include <algorithm>
#include <cstring>

void TRelayQueue::Write(const void* data, size_t len) {
  if (len == 0 || !data) return;
  const auto* p = static_cast<const uint8_t*>(data);
  {
    std::lock_guard lock(FLock);
    // Raising FHead with each pop keeps the remaining blocks' sequence numbers valid; a reader
    // left below FHead is moved to the head on its next Read.
    if (static_cast<int>(FBlocks.size()) >= kLimit) {
      FBlocks.pop_front();
      ++FHead;
    }
    FBlocks.emplace_back(p, p + len);
  }
  // The notify comes after the lock is released, so woken readers do not at once block on FLock.
  FChanged.notify_all();
}

int TRelayQueue::Count() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FBlocks.size());
}

void TRelayQueue::TrimTo(int blocks) {
  std::lock_guard lock(FLock);
  // Trimming ignores readers; a negative count acts as 0.
  while (static_cast<int>(FBlocks.size()) > std::max(0, blocks)) {
    FBlocks.pop_front();
    ++FHead;
  }
}

void TRelayQueue::Clear() { TrimTo(0); }

int TRelayQueue::AddReader() {
  std::lock_guard lock(FLock);
  const int id = FNextReader++;
  FReaders[id] = TReader{FHead, 0};
  return id;
}

void TRelayQueue::RemoveReader(int id) {
  std::lock_guard lock(FLock);
  FReaders.erase(id);
  DropReadBlocks();
}

int TRelayQueue::Readers() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FReaders.size());
}

int TRelayQueue::UnreadLocked(const TReader& r) const {
  // Example: FHead 10 with blocks 10 to 14; a reader at 12 has 3 unread, a displaced reader at 8
  // counts from 10 and has 5. A partly read block still counts.
  const uint64_t from = std::max(r.block, FHead);
  return static_cast<int>(FHead + FBlocks.size() - from);
}

void TRelayQueue::DropReadBlocks() {
  if (FReaders.empty()) return;  // kept for the next player; the trimming bounds them
  uint64_t slowest = UINT64_MAX;
  // Example: readers at blocks 12 and 14 with FHead 10 pop blocks 10 and 11.
  for (const auto& [id, r] : FReaders) slowest = std::min(slowest, r.block);
  while (!FBlocks.empty() && FHead < slowest) {
    FBlocks.pop_front();
    ++FHead;
  }
}

size_t TRelayQueue::Read(int id, void* data, size_t len) {
  std::lock_guard lock(FLock);
  auto it = FReaders.find(id);
  if (it == FReaders.end()) return 0;
  TReader& r = it->second;
  if (r.block < FHead) r = TReader{FHead, 0};  // its block was displaced
  auto* dst = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < len && r.block < FHead + FBlocks.size()) {
    const auto& block = FBlocks[static_cast<size_t>(r.block - FHead)];
    const size_t n = std::min(len - done, block.size() - r.offset);
    std::memcpy(dst + done, block.data() + r.offset, n);
    done += n;
    r.offset += n;
    // The loop ends when `len` is filled or the reader reaches FHead plus the block count, the end
    // of what is held.
    if (r.offset == block.size()) r = TReader{r.block + 1, 0};
  }
  DropReadBlocks();
  return done;
}

int TRelayQueue::Unread(int id) const {
  std::lock_guard lock(FLock);
  auto it = FReaders.find(id);
  return it == FReaders.end() ? 0 : UnreadLocked(it->second);
}

bool TRelayQueue::WaitForUnread(int id, int blocks, std::chrono::milliseconds timeout) {
  std::unique_lock lock(FLock);
  // Any Wake during the wait changes FWakes and ends it early; the final ready() tells that case
  // apart, and an unknown id gives false.
  const uint64_t wakes = FWakes;
  auto ready = [&] {
    auto it = FReaders.find(id);
    return it != FReaders.end() && UnreadLocked(it->second) >= blocks;
  };
  FChanged.wait_for(lock, timeout, [&] { return FWakes != wakes || ready(); });
  return ready();
}

void TRelayQueue::Wake() {
  {
    std::lock_guard lock(FLock);
    ++FWakes;
  }
  FChanged.notify_all();
}
