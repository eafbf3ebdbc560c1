#include "audio/music_gauge_state.h"

#include <gtest/gtest.h>

namespace {

TMusicGaugeState MainWindowGauge() {
  TMusicGaugeState g;
  g.MinValue = -400;
  g.MaxValue = 0;
  g.ZoneAB = 92;
  g.ZoneBC = 74;
  g.PeakHoldTime = 10;
  g.PeakThreshold = 50;
  g.SetProgress(-400);
  return g;
}

TEST(MusicGaugeStateTest, PeakLineNeedsTheThreshold) {
  struct Case {
    int level;
    double peak;
  };
  const Case cases[] = {{-201, 0.0}, {-200, 50.0}, {-60, 85.0}, {0, 100.0}, {-60000, 0.0}};
  for (const Case& c : cases) {
    TMusicGaugeState g = MainWindowGauge();
    g.SetProgress(c.level);
    EXPECT_DOUBLE_EQ(g.Peak(), c.peak) << c.level;
  }
  TMusicGaugeState off = MainWindowGauge();
  off.PeakHold = false;
  off.SetProgress(0);
  EXPECT_EQ(off.Peak(), 0.0);
}

TEST(MusicGaugeStateTest, PeakIsHeldForItsTicksAfterTheLastNewPeak) {
  TMusicGaugeState g = MainWindowGauge();
  g.SetProgress(-100);  // 75 %
  for (int t = 0; t < 5; ++t) EXPECT_FALSE(g.Tick());
  g.SetProgress(-150);  // lower: does not restart the hold
  for (int t = 0; t < 4; ++t) EXPECT_FALSE(g.Tick());
  EXPECT_TRUE(g.Tick());  // tenth tick since the peak was set
  EXPECT_EQ(g.Peak(), 0.0);

  g.SetProgress(-150);  // 62.5 %: above the threshold, sets a new peak
  EXPECT_DOUBLE_EQ(g.Peak(), 62.5);
  for (int t = 0; t < 9; ++t) {
    g.Tick();
    g.SetProgress(-150);  // equal level restarts the hold
  }
  for (int t = 0; t < 9; ++t) EXPECT_FALSE(g.Tick());
  EXPECT_TRUE(g.Tick());
  EXPECT_FALSE(g.Tick());  // nothing held: ticks change nothing
}

TEST(MusicGaugeStateTest, PercentAndRows) {
  TMusicGaugeState g = MainWindowGauge();
  EXPECT_EQ(g.BeforeProgress(), 0);
  g.SetProgress(-60);
  EXPECT_EQ(g.BeforeProgress(), -400);
  EXPECT_DOUBLE_EQ(g.GetPercentDoneDouble(), 85.0);
  EXPECT_EQ(g.BarTopRow(200), 30);
  EXPECT_EQ(g.PeakRow(200), 30);
  EXPECT_EQ(g.ZoneABRow(200), 16);
  EXPECT_EQ(g.ZoneBCRow(200), 52);
  g.SetProgress(-60000);  // below MinValue: negative percent, empty bar
  EXPECT_LT(g.GetPercentDoneDouble(), 0.0);
  EXPECT_GE(g.BarTopRow(200), 200);
  g.SetProgress(300);  // above MaxValue: not clamped
  EXPECT_DOUBLE_EQ(g.GetPercentDoneDouble(), 175.0);
}

}  // namespace
