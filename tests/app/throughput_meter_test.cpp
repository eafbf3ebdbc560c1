/*
 * Checks the throughput meter's per-tick output: AddSent adds bytes, Tick with the elapsed
 * milliseconds turns them into speed and total texts and clears the per-second count, and
 * ResetBars restarts the activity bar while the total carries on.
 */
#include "app/throughput_meter.h"

#include <gtest/gtest.h>

// The total runs across the cases: after 131072, then 0, then 16000 bytes it is 147072/1048576 =
// 0.1403 MB, and 16000*8/1024 gives 125 kbps.
TEST(ThroughputMeter, TextsForOneSecondOfData) {
  struct Case {
    int32_t sent;
    const char* speed;
    const char* total;
  } cases[] = {
      {131072, "1024.000 kbps", "Total of 0.1250 MB sent"},
      {0, "0.000 kbps", "Total of 0.1250 MB sent"},
      {16000, "125.000 kbps", "Total of 0.1403 MB sent"},
  };
  TThroughputMeter meter;
  for (const Case& c : cases) {
    meter.AddSent(c.sent);
    const auto tick = meter.Tick(1000);
    EXPECT_EQ(tick.speedText.toStdString(), c.speed);
    EXPECT_EQ(tick.statusText.toStdString(), c.total);
    EXPECT_EQ(tick.progress2, c.sent);
    EXPECT_EQ(meter.SendSize, 0);
  }
}

TEST(ThroughputMeter, ActivityBarWrapsAndTotalSurvivesAStop) {
  TThroughputMeter meter;
  // The activity bar steps by 15 and wraps to 0 after 90.
  const int expected[] = {15, 30, 45, 60, 75, 90, 0, 15};
  for (int want : expected) EXPECT_EQ(meter.Tick(0).progress1, want);

  meter.AddSent(1048576);
  meter.Tick(5000);
  EXPECT_EQ(meter.TransferTaken, 5000u);
  meter.ResetBars();  // a stop
  meter.AddSent(1048576);
  const auto after = meter.Tick(6000);
  // After ResetBars the bar starts again at 15, but the two-MiB total carries on.
  EXPECT_EQ(after.progress1, 15);
  EXPECT_EQ(after.statusText, QStringLiteral("Total of 2.0000 MB sent"));
}
