/*
 * Tests feed TSilenceWatch readings in dBFS while moving a FakeClock, and compare the event each
 * reading returns. SoundReturned comes on a reading at or above the threshold after silence or at
 * start-up. SilenceLasted comes once when readings below the threshold have lasted the set time.
 * Every other reading returns None. A second test covers Restart, SilentMs and PeakDb.
 */
#include "app/silence_watch.h"

#include <gtest/gtest.h>

namespace {

class FakeClock : public TAppClock {
 public:
  uint32_t ms = 0;
  uint32_t TickMs() const override { return ms; }
};

using E = TSilenceWatch::TEvent;

}  // namespace

TEST(SilenceWatch, SilenceCountsOnlyWhenItLastsTheSetTimeBelowTheThreshold) {
  // Readings every 250 ms: {level dBFS, event expected at that reading}.
  struct Step {
    // This is added to the clock before the reading, so 0 reads at the same instant as the step
    // before.
    uint32_t advanceMs;
    double db;
    E expected;
  };
  // In "the threshold itself is sound", 40 s at exactly -50 raise nothing, so only readings
  // strictly below count. In "a short sound", one -40 reading after 20 s means SilenceLasted needs
  // a full 30000 ms from the next -80 reading.
  const struct {
    const char* name;
    uint32_t startMs;
    std::vector<Step> steps;
  } cases[] = {
      {"start-up sound reads as sound returning", 0, {{250, -20, E::SoundReturned}, {250, -20, E::None}}},
      {"30 s below -50 dBFS, reported once",
       0,
       {{0, -10, E::SoundReturned}, {250, -60, E::None}, {29999, -60, E::None}, {1, -60, E::SilenceLasted},
        {5000, -70, E::None}, {250, -30, E::SoundReturned}, {250, -30, E::None}}},
      {"the threshold itself is sound",
       0,
       {{0, -10, E::SoundReturned}, {250, -50, E::None}, {40000, -50, E::None}, {250, -50.1, E::None}}},
      {"a short sound restarts the count",
       0,
       {{0, -10, E::SoundReturned}, {250, -80, E::None}, {20000, -80, E::None}, {250, -40, E::None},
        {250, -80, E::None}, {29999, -80, E::None}, {1, -80, E::SilenceLasted}}},
      {"across the tick count's wrap",
       0xFFFFF000u,
       {{0, -10, E::SoundReturned}, {0, -90, E::None}, {29999, -90, E::None}, {1, -90, E::SilenceLasted}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    clock.ms = c.startMs;
    TSilenceWatch watch(&clock);
    watch.SetThreshold(-50, 30);
    int i = 0;
    for (const Step& s : c.steps) {
      clock.ms += s.advanceMs;
      EXPECT_EQ(watch.Feed(s.db), s.expected) << "reading " << i;
      ++i;
    }
  }
}

TEST(SilenceWatch, ARestartCountsTheSilenceFromThenAndPeaksConvertToDbfs) {
  FakeClock clock;
  TSilenceWatch watch(&clock);
  watch.SetThreshold(-50, 10);
  // Silence present from start-up returns None both now and 60 s later; only a Restart makes it
  // reportable.
  EXPECT_EQ(watch.Feed(-90), E::None);  // silent since start-up: already reported
  clock.ms += 60000;
  EXPECT_EQ(watch.Feed(-90), E::None);
  // The count restarts from the current time: at 9999 ms SilentMs is 9999 with no event, and 1 ms
  // more gives SilenceLasted.
  watch.Restart();  // a broadcast starts into silence
  clock.ms += 9999;
  EXPECT_EQ(watch.Feed(-90), E::None);
  EXPECT_EQ(watch.SilentMs(), 9999u);
  clock.ms += 1;
  EXPECT_EQ(watch.Feed(-90), E::SilenceLasted);

  // 32768 is full scale, 0 dB. 3277 is about a tenth of that, -20 dB. A zero peak gives the floor
  // of -120 dB.
  EXPECT_DOUBLE_EQ(TSilenceWatch::PeakDb(32768), 0.0);
  EXPECT_NEAR(TSilenceWatch::PeakDb(3277), -20.0, 0.01);
  EXPECT_DOUBLE_EQ(TSilenceWatch::PeakDb(0), -120.0);
}
