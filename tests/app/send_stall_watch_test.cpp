#include "app/send_stall_watch.h"

#include <gtest/gtest.h>

TEST(SendStallWatch, StallOnlyWhenDataWaitsWithoutProgressForTenSeconds) {
  TSendStallWatch watch;
  watch.Begin(1000);
  // Healthy: everything leaves at once.
  for (uint32_t t = 1000, total = 0; t < 30000; t += 1000, total += 16000)
    EXPECT_FALSE(watch.Stalled(total, 0, t));
  // The server stops reading: data piles up, nothing more leaves.
  const uint64_t total = 480000;
  EXPECT_FALSE(watch.Stalled(total, 100, 30000));
  EXPECT_FALSE(watch.Stalled(total, 50000, 39999));
  EXPECT_TRUE(watch.Stalled(total, 60000, 40000));
  // Progress again resets the clock.
  EXPECT_FALSE(watch.Stalled(total + 1, 60000, 41000));
  EXPECT_FALSE(watch.Stalled(total + 1, 60000, 50999));
  EXPECT_TRUE(watch.Stalled(total + 1, 60000, 51000));
}

TEST(SendStallWatch, BacklogOfMoreThanTenSecondsOfAudioIsAStall) {
  TSendStallWatch watch;
  watch.Begin(0xFFFFF000u, 16000);  // also across the wrap of the tick counter
  EXPECT_FALSE(watch.Stalled(1000, 160000, 0xFFFFF000u + 2000));
  EXPECT_TRUE(watch.Stalled(2000, 160001, 3000));
}
