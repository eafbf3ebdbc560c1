// The relay's queue: its limit, trimming, several readers each reading the
// whole stream, and a reader whose blocks were displaced.
#include "net/relay_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "net/source_header.h"

namespace {

void WriteText(TRelayQueue& q, const std::string& s) { q.Write(s.data(), s.size()); }

// Loops until Read returns 0, so the result is all that reader has left unread. piece must not
// exceed the 64-byte buffer.
std::string ReadAll(TRelayQueue& q, int id, size_t piece = 3) {
  std::string out;
  char buf[64];
  size_t n;
  while ((n = q.Read(id, buf, piece)) > 0) out.append(buf, n);
  return out;
}

}  // namespace

TEST(RelayQueue, NeverHoldsMoreThanItsLimitAndKeepsTheNewest) {
  TRelayQueue q;
  // 150 writes of one block each. The assertions below expect the 100 newest to be kept, "50;"
  // through "149;", so kLimit equals 100 here.
  for (int i = 0; i < 150; ++i) WriteText(q, std::to_string(i) + ";");
  EXPECT_EQ(q.Count(), TRelayQueue::kLimit);
  // A reader added after the writes starts at the oldest block still held, so it has all 100
  // unread. Unread counts blocks, not bytes.
  const int id = q.AddReader();
  EXPECT_EQ(q.Unread(id), 100);
  std::string expected;
  for (int i = 50; i < 150; ++i) expected += std::to_string(i) + ";";
  EXPECT_EQ(ReadAll(q, id), expected);
  EXPECT_EQ(q.Count(), 0);  // read by its only reader
  q.Write("", 0);           // nothing arrived: no block
  EXPECT_EQ(q.Count(), 0);
}

TEST(RelayQueue, TrimKeepsTheNewestBlocks) {
  TRelayQueue q;
  for (int i = 0; i < 60; ++i) WriteText(q, std::to_string(i) + ";");
  // Trimming 60 blocks to 20 drops the oldest 40, so the first block left reads "40;".
  q.TrimTo(20);
  EXPECT_EQ(q.Count(), 20);
  const int id = q.AddReader();
  EXPECT_EQ(ReadAll(q, id).substr(0, 3), "40;");
}

TEST(RelayQueue, EveryReaderGetsTheWholeStream) {
  TRelayQueue q;
  const int a = q.AddReader();
  WriteText(q, "hello ");
  const int b = q.AddReader();  // starts at the oldest block held
  WriteText(q, "world");
  EXPECT_EQ(ReadAll(q, a, 4), "hello world");
  EXPECT_EQ(q.Count(), 2);  // b has not read them yet
  EXPECT_EQ(ReadAll(q, b, 5), "hello world");
  EXPECT_EQ(q.Count(), 0);

  // A reader that leaves no longer holds blocks back.
  WriteText(q, "x");
  EXPECT_EQ(ReadAll(q, a), "x");
  EXPECT_EQ(q.Count(), 1);
  q.RemoveReader(b);
  EXPECT_EQ(q.Count(), 0);
}

TEST(RelayQueue, ASlowReaderLosesDisplacedBlocksNotItsPlace) {
  TRelayQueue q;
  const int slow = q.AddReader();
  WriteText(q, "ab");
  char c;
  // The slow reader has taken "a" of the block "ab". The 100 writes that follow push that block
  // out of the queue.
  ASSERT_EQ(q.Read(slow, &c, 1), 1u);  // half-way through the first block
  for (int i = 0; i < 100; ++i) WriteText(q, "n");
  EXPECT_EQ(q.Count(), 100);
  // The leftover "b" of the displaced block is gone. The reader carries on from the oldest block
  // still held instead of failing.
  EXPECT_EQ(ReadAll(q, slow), std::string(100, 'n'));
}

TEST(RelayQueue, WaitForUnreadWakesOnDataAndOnWake) {
  TRelayQueue q;
  const int id = q.AddReader();
  std::thread writer([&] {
    for (int i = 0; i < 3; ++i) WriteText(q, "z");
  });
  // The count is in blocks: the writer's three one-byte writes make three.
  EXPECT_TRUE(q.WaitForUnread(id, 3, std::chrono::seconds(10)));
  writer.join();
  std::thread waker([&] { q.Wake(); });
  // Only 3 blocks are unread, short of 10, so Wake makes the wait return false long before the 30
  // s limit.
  EXPECT_FALSE(q.WaitForUnread(id, 10, std::chrono::seconds(30)));  // returns on the wake
  waker.join();
}

TEST(SourceHeader, ContentTypeAndKind) {
  struct Case {
    QStringList lines;
    const char* type;
    TRelayStreamType kind;
  };
  // Header names match in any case, with or without a space after the colon. The last two rows
  // show that only a line's own name counts: "content-type:" inside an icy-name value is not
  // taken.
  const Case cases[] = {
      {{"SOURCE /live ICE/1.0", "Content-Type: audio/mpeg", ""}, "audio/mpeg", TRelayStreamType::etMP3},
      {{"pass", "content-type:audio/aacp", "icy-name:x", ""}, "audio/aacp", TRelayStreamType::etAAC},
      {{"SOURCE /a ICE/1.0", "CONTENT-TYPE: application/ogg", ""}, "application/ogg", TRelayStreamType::etOgg},
      {{"pass", "icy-name:a: b", "Content-Type: audio/x-weird", ""}, "audio/x-weird", TRelayStreamType::etUnknown},
      {{"pass", "icy-name:content-type: audio/mpeg", ""}, "", TRelayStreamType::etUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(source_header::ContentType(c.lines), c.type);
    EXPECT_EQ(source_header::Classify(source_header::ContentType(c.lines)), c.kind) << c.type;
  }
  // For a SOURCE request line the reply is a bare HTTP 200. For a first line that is only a
  // password, it starts with OK2.
  EXPECT_EQ(source_header::Reply({"SOURCE /live ICE/1.0", ""}), "HTTP/1.0 200 OK\r\n\r\n");
  EXPECT_TRUE(source_header::Reply({"hackme", ""}).startsWith("OK2\r\n"));
}
