/*
 * Tests run a TSilenceGuard inside a Station whose hooks read or record plain Station fields. A
 * test sets peak, onAir and idle, then calls Tick while moving FakeClock forward by kTickMs.
 * Afterwards it checks the action words collected in done and the text left in warning. The first
 * test checks which actions a silence, and the sound after it, trigger for each choice of
 * settings. The second test follows the SilentChanged and SilenceDetected signals through sound
 * and a restarted broadcast.
 */
#include "app/silence_guard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

namespace {

class FakeClock : public TAppClock {
 public:
  // TickMs returns this value unchanged, so a test sets the guard's time exactly by adding to it.
  uint32_t ms = 0;
  uint32_t TickMs() const override { return ms; }
};

// The guard's surroundings, recording what it was asked to do.
struct Station {
  FakeClock clock;
  TSilenceSettings settings;
  int peak = 0;
  bool onAir = true;
  bool idle = false;
  QStringList done;
  QString warning;

  // Every lambda captures this, so the Station must outlive any guard built from these hooks. Each
  // action appends a fixed word to done, so order and repeats show. The warning hook keeps only
  // the latest text, so an empty text means the warning was cleared.
  TSilenceGuard::THooks Hooks() {
    TSilenceGuard::THooks h;
    h.Settings = [this] { return settings; };
    h.TakePeak = [this] { return peak; };
    h.OnAir = [this] { return onAir; };
    h.Idle = [this] { return idle; };
    h.StartBroadcast = [this] { done << "start"; };
    h.StopBroadcast = [this] { done << "stop"; };
    h.StopRecording = [this] { done << "stop recording"; };
    h.ShowWarning = [this](const QString& text) { warning = text; };
    return h;
  }
};

}  // namespace

TEST(SilenceGuard, TakesOnlyTheChosenActionsAndOnlyWhereTheyMakeSense) {
  const struct {
    const char* name;
    bool warn, stopBroadcast, stopRecording, startOnSound;
    bool onAir, idle;
    QStringList onSilence, onSound;
    bool warned;
  } cases[] = {
      {"warn only", true, false, false, false, true, false, {}, {}, true},
      {"stop both", false, true, true, false, true, false, {"stop recording", "stop"}, {}, false},
      {"off air: dead air is nobody's concern", true, true, true, false, false, true, {}, {"start"}, false},
      {"start on sound only when idle", false, false, false, true, false, false, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Station st;
    // The -50 and 5 match the "-50 dBFS" and "5 秒" in the warning text checked below.
    st.settings = {-50, 5, c.warn, c.stopBroadcast, c.stopRecording, true};
    // Off-air cases also turn StartOnSound on. In "off air" the station is idle and sound yields
    // "start". In "start on sound only when idle" it is not idle and sound yields nothing.
    st.settings.StartOnSound = c.startOnSound || !c.onAir;
    st.onAir = c.onAir;
    st.idle = c.idle;
    TSilenceGuard guard(st.Hooks(), &st.clock);
    st.peak = 20000;
    // Clearing done right after this tick keeps a start caused by start-up sound out of the
    // expectations.
    guard.Tick();  // start-up sound: may start an idle station
    st.done.clear();
    guard.BroadcastStarted();
    st.peak = 0;
    for (int i = 0; i <= 20; ++i, st.clock.ms += TSilenceGuard::kTickMs) guard.Tick();
    // For "stop both", recording is stopped before the broadcast. Off-air cases record nothing,
    // because no broadcast is on to stop.
    EXPECT_EQ(st.done, c.onSilence);
    EXPECT_EQ(!st.warning.isEmpty(), c.warned) << st.warning.toStdString();
    if (c.warned) EXPECT_EQ(st.warning, QStringLiteral("無音が 5 秒続いています（-50 dBFS 未満）"));
    st.done.clear();
    // 20·log10(200/32768) ≈ -44.3 dBFS, which is above the -50 threshold.
    st.peak = 200;  // -44 dBFS: sound
    guard.Tick();
    EXPECT_EQ(st.done, c.onSound);
    EXPECT_TRUE(st.warning.isEmpty());
  }
}

// What the station interface reports: silent from the detection (with its
// length) until sound or a new broadcast, each change once.
TEST(SilenceGuard, SilentLastsFromTheDetectionToSoundOrANewBroadcast) {
  Station st;
  st.settings = {-50, 3, true, false, false, false};
  TSilenceGuard guard(st.Hooks(), &st.clock);
  QList<int> detected;
  QList<bool> changes;
  QObject::connect(&guard, &TSilenceGuard::SilenceDetected, [&](int seconds) { detected << seconds; });
  QObject::connect(&guard, &TSilenceGuard::SilentChanged, [&](bool silent) { changes << silent; });
  // Each call is 17 ticks with the clock moving kTickMs after each one, enough to reach the
  // 3-second setting. SilenceDetected passes that length, 3.
  const auto silence = [&] {
    st.peak = 0;
    for (int i = 0; i <= 16; ++i, st.clock.ms += TSilenceGuard::kTickMs) guard.Tick();
  };
  guard.BroadcastStarted();
  silence();
  EXPECT_TRUE(guard.Silent());
  EXPECT_EQ(detected, QList<int>{3});
  st.peak = 200;
  guard.Tick();
  EXPECT_FALSE(guard.Silent());
  EXPECT_TRUE(st.warning.isEmpty());

  // Still silent when the broadcast starts again: the warning goes, the count begins anew.
  silence();
  ASSERT_TRUE(guard.Silent());
  // Starting a broadcast while silent clears both the silent state and the warning. So changes
  // gets a second true, false pair, and the next silence run is reported again as a third 3.
  guard.BroadcastStarted();
  EXPECT_FALSE(guard.Silent());
  EXPECT_TRUE(st.warning.isEmpty()) << st.warning.toStdString();
  EXPECT_EQ(changes, (QList<bool>{true, false, true, false}));
  silence();
  EXPECT_EQ(detected, (QList<int>{3, 3, 3}));
}
