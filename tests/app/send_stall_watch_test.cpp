#include "app/send_stall_watch.h"

#include <gtest/gtest.h>

namespace {

// Ticks once a second from `from` while the broadcast offers `offered` bytes
// a second and the server takes `taken` of them; returns the first tick that
// reported a stall, or 0 when none did up to `until`.
uint32_t FirstStall(TSendStallWatch& watch, TSendProgress& p, uint32_t from, uint32_t until, uint64_t offered,
                    uint64_t taken) {
  for (uint32_t t = from; t <= until; t += 1000) {
    p.offered += offered;
    p.server += taken;
    if (watch.Stalled(p, t)) return t;
  }
  return 0;
}

}  // namespace

TEST(SendStallWatch, StallWhenTheServerTakesLessThanHalfOfWhatIsOfferedForTenSeconds) {
  const struct {
    const char* name;
    uint64_t taken;       // bytes a second the server takes after t = 30 s, of 16000 offered
    uint32_t firstStall;  // 0: none up to t = 60 s
  } cases[] = {
      {"keeps up", 16000, 0},
      {"slow but alive", 9000, 0},
      {"stopped reading, window still growing", 6000, 40000},
      {"stopped dead", 0, 40000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSendStallWatch watch;
    TSendProgress p;
    watch.Begin(0);
    ASSERT_EQ(FirstStall(watch, p, 1000, 30000, 16000, 16000), 0u);
    EXPECT_EQ(FirstStall(watch, p, 31000, 60000, 16000, c.taken), c.firstStall);
  }
}

TEST(SendStallWatch, NothingOfferedIsNoStall) {
  TSendStallWatch watch;
  TSendProgress p;
  watch.Begin(0);
  // An encoder that produces nothing for a minute: the server has nothing to take.
  EXPECT_EQ(FirstStall(watch, p, 1000, 60000, 0, 0), 0u);
  // Offering starts again and nothing is taken: ten seconds after the last
  // look with nothing waiting it is a stall.
  EXPECT_EQ(FirstStall(watch, p, 61000, 80000, 16000, 0), 70000u);
}

TEST(SendStallWatch, DataWaitingWhileNothingMovesIsAStall) {
  TSendStallWatch watch;
  TSendProgress p{100000, 120000, 20000};  // the last blocks never left
  watch.Begin(0);
  EXPECT_FALSE(watch.Stalled(p, 1000));  // taken since the start: progress
  EXPECT_FALSE(watch.Stalled(p, 10999));
  EXPECT_TRUE(watch.Stalled(p, 11000));
}

TEST(SendStallWatch, AcknowledgementsInBurstsAreProgress) {
  TSendStallWatch watch;
  TSendProgress p;
  watch.Begin(0);
  for (uint32_t t = 1000; t <= 60000; t += 1000) {
    p.offered += 16000;
    if (t % 9000 == 0) p.server = p.offered;  // a slow network: all of it every nine seconds
    EXPECT_FALSE(watch.Stalled(p, t)) << t;
  }
}

TEST(SendStallWatch, BacklogOfMoreThanTenSecondsOfAudioIsAStall) {
  TSendStallWatch watch;
  watch.Begin(0xFFFFF000u, 16000);  // also across the wrap of the tick counter
  EXPECT_FALSE(watch.Stalled({1000, 161000, 160000}, 0xFFFFF000u + 2000));
  EXPECT_TRUE(watch.Stalled({2000, 162001, 160001}, 3000));
}

TEST(SendStallWatch, TenSecondsCountAcrossTheWrapOfTheTickCounter) {
  TSendStallWatch watch;
  TSendProgress p;
  watch.Begin(0xFFFFF000u);
  EXPECT_EQ(FirstStall(watch, p, 0xFFFFF000u + 1000, 0xFFFFF000u + 9000, 16000, 0), 0u);
  p.offered += 16000;
  EXPECT_TRUE(watch.Stalled(p, 0xFFFFF000u + 10000));
}
