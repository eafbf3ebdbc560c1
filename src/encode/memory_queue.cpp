/*
 * Stores each Write as its own copied block with a read position. Read drains the head block and
 * drops it once that block cannot fill the request, then moves on to the next block.
 */
#include "encode/memory_queue.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

void TMemoryQueue::Write(const void* data, int32_t len) {
  // At the limit nothing is appended. With LimitForce the oldest block is dropped, so the next
  // write fits again.
  if (Limit <= 0 || Count() < Limit) {
    Block block;
    if (len > 0 && data) {
      const auto* p = static_cast<const uint8_t*>(data);
      block.bytes.assign(p, p + len);
    }
    FBlocks.push_back(std::move(block));
    return;
  }
  if (LimitForce && !FBlocks.empty()) FBlocks.pop_front();
}

int32_t TMemoryQueue::Read(void* data, int32_t len) {
  auto* dest = static_cast<uint8_t*>(data);
  int32_t total = 0;
  // A negative len counts as zero: one pass still runs, which may sleep on an empty queue, and
  // then 0 is returned.
  int32_t remaining = len < 0 ? 0 : len;
  do {
    if (ZeroQueueWait > 0 && FBlocks.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ZeroQueueWait));
      if (FBlocks.empty()) return total;
    }
    if (FBlocks.empty()) return total;  // no wait configured: nothing to read
    Block& head = FBlocks.front();
    const size_t available = head.bytes.size() - head.position;
    const int32_t n = static_cast<int32_t>(std::min<size_t>(available, static_cast<size_t>(remaining)));
    if (n > 0) {
      std::memcpy(dest, head.bytes.data() + head.position, static_cast<size_t>(n));
      head.position += static_cast<size_t>(n);
      dest += n;
      total += n;
    }
    // A head block that could not fill the request is exhausted: drop it.
    if (n < remaining && !FBlocks.empty()) FBlocks.pop_front();
    remaining -= n;
  } while (remaining > 0);
  return total;
}

int32_t TMemoryQueue::Length() const {
  int64_t sum = 0;
  for (const Block& b : FBlocks) sum += static_cast<int64_t>(b.bytes.size());
  return static_cast<int32_t>(sum);
}

int32_t TMemoryQueue::TrueLength() const {
  int64_t sum = 0;
  for (const Block& b : FBlocks) sum += static_cast<int64_t>(b.bytes.size() - b.position);
  return static_cast<int32_t>(sum);
}
