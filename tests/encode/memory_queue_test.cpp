/*
 * Tests TMemoryQueue, a queue of byte blocks. Write appends one block per call, even an empty one,
 * and Read copies across blocks in write order. Count is the number of blocks held, Length the
 * bytes in them including the read part of the front block, and TrueLength the unread bytes. A
 * block read exactly to its end stays until the next Read. A short read waits at least
 * ZeroQueueWait milliseconds, and Limit with LimitForce decides what a full queue keeps.
 */
#include "encode/memory_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// The buffer is sized to len and trimmed to the count Read returns, so a short read gives a
// shorter string.
std::string ReadString(TMemoryQueue& q, int32_t len) {
  std::string out(static_cast<size_t>(len), '\0');
  const int32_t n = q.Read(out.data(), len);
  out.resize(static_cast<size_t>(n));
  return out;
}

void WriteString(TMemoryQueue& q, const std::string& s) {
  q.Write(s.data(), static_cast<int32_t>(s.size()));
}

}  // namespace

TEST(MemoryQueue, NewQueueHasItsInitialValues) {
  TMemoryQueue q;
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.Length(), 0);
  EXPECT_EQ(q.TrueLength(), 0);
  EXPECT_EQ(q.ZeroQueueWait, 100);
  EXPECT_EQ(q.ZeroQueueWaitCount, 10);
  EXPECT_EQ(q.ZeroQueueWaitOK, 10);
  EXPECT_EQ(q.Limit, 0);
  EXPECT_TRUE(q.LimitForce);
}

TEST(MemoryQueue, ReadSpansBlocksInWriteOrderAndKeepsLengthUntilBlocksGo) {
  TMemoryQueue q;
  WriteString(q, "abc");
  WriteString(q, "defgh");
  WriteString(q, "ijkl");
  // The 10 bytes are "abc", "defgh" and "ij". The two blocks read through go, and "ijkl" stays
  // with 2 bytes unread.
  EXPECT_EQ(ReadString(q, 10), "abcdefghij");
  EXPECT_EQ(q.TrueLength(), 2);
  EXPECT_EQ(q.Count(), 1);
  EXPECT_EQ(q.Length(), 4);  // the half-read block still counts whole
}

TEST(MemoryQueue, ExactReadLeavesExhaustedBlockUntilNextRead) {
  TMemoryQueue q;
  WriteString(q, "wxyz");
  EXPECT_EQ(ReadString(q, 4), "wxyz");
  EXPECT_EQ(q.Count(), 1);
  EXPECT_EQ(q.TrueLength(), 0);
  WriteString(q, "12");
  EXPECT_EQ(ReadString(q, 2), "12");
  EXPECT_EQ(q.Count(), 1);  // the exhausted block went first, "12" remains exhausted
}

TEST(MemoryQueue, ShortReadSleepsOnceAndEmptiesTheQueue) {
  TMemoryQueue q;
  q.ZeroQueueWait = 50;
  WriteString(q, "123456");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadString(q, 10), "123456");
  const auto waited = std::chrono::steady_clock::now() - t0;
  // Only a lower bound is checked: the wait shows as elapsed time.
  EXPECT_GE(waited, std::chrono::milliseconds(50));
  EXPECT_EQ(q.Count(), 0);
}

TEST(MemoryQueue, EmptyWriteMakesABlockThatTheNextReadDiscards) {
  TMemoryQueue q;
  q.Write(nullptr, 0);
  WriteString(q, "ab");
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(ReadString(q, 2), "ab");
  EXPECT_EQ(q.Count(), 1);
}

TEST(MemoryQueue, NoWaitConfiguredReturnsAtOnceOnEmptyQueue) {
  TMemoryQueue q;
  q.ZeroQueueWait = 0;
  char buf[4];
  EXPECT_EQ(q.Read(buf, 4), 0);
}

TEST(MemoryQueue, LimitDropsOldestOrIgnores) {
  struct Case {
    bool force;
    std::string expected;
  };
  // Four one-byte blocks against a limit of 2. With force the read yields B and D; without it A
  // and B stay and later writes are refused.
  for (const Case& c : {Case{true, "BD"}, Case{false, "AB"}}) {
    TMemoryQueue q;
    q.Limit = 2;
    q.LimitForce = c.force;
    q.ZeroQueueWait = 0;
    for (const char* s : {"A", "B", "C", "D"}) WriteString(q, s);
    EXPECT_EQ(q.Count(), 2) << "force=" << c.force;
    EXPECT_EQ(ReadString(q, 2), c.expected) << "force=" << c.force;
  }
}
