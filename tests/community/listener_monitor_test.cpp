/*
 * Tests TListenerMonitor, which turns poll messages into series, latest values, a time axis and an
 * elapsed clock, and signals the first directory listing of each broadcast. Clocked moves
 * LocalSeconds and TickMs by hand and passes no poll; only the last test runs real polls against
 * FakeDirectory. The order of calls matters. BroadcastStarted anchors the axis, MinuteTick counts
 * minutes and may reset after going off air, and Handle stores a message of kind k as Value(k-1)
 * and as a point at the current LocalSeconds in Series(k-1).
 */
#include "community/listener_monitor.h"

#include <gtest/gtest.h>

#include <QFile>

#include "community/fake_directory.h"
#include "community/listener_poll.h"
#include "support/event_pump.h"
#include "support/widget_app.h"

namespace {

// A monitor on a hand-moved clock, without polls.
struct Clocked {
  qint64 now = 1'700'000'000;
  quint32 tick = 0;
  TListenerMonitor monitor{nullptr};
  Clocked() {
    monitor.LocalSeconds = [this] { return now; };
    monitor.TickMs = [this] { return tick; };
  }
  void OnAir() {
    TMonitorBroadcast b;
    b.Server = "std1.ladio.example";
    b.Port = 8000;
    b.Mount = "/nightwave";
    monitor.BroadcastStarted(b);
  }
};

}  // namespace

TEST(ListenerMonitor, SeriesKeepFiftyNinePoints) {
  Clocked c;
  c.OnAir();
  for (int i = 1; i <= 59; ++i) {
    c.now += 60;
    // Each kind-1 message adds the point (now, i) to series 0.
    c.monitor.Handle({1, i});
  }
  ASSERT_EQ(c.monitor.Series(0).size(), 59);
  c.now += 60;
  // The 60th point pushes out the first one, at start+60, so the oldest left is start+120 with
  // value 2.
  c.monitor.Handle({1, 250});  // the 60th value drops the oldest
  ASSERT_EQ(c.monitor.Series(0).size(), 59);
  EXPECT_EQ(c.monitor.Series(0).first(), (TSeriesPoint{1'700'000'000 + 120, 2}));
  EXPECT_EQ(c.monitor.Series(0).last(), (TSeriesPoint{c.now, 250}));
  EXPECT_EQ(c.monitor.Value(0), 250);
  EXPECT_EQ(c.monitor.Curr(), c.now);
  EXPECT_TRUE(c.monitor.Series(1).isEmpty());
  // Kind 4 marks the end of a poll and stores nothing.
  c.monitor.Handle({4, 0});  // end of a poll changes nothing
  EXPECT_EQ(c.monitor.Series(0).size(), 59);
}

TEST(ListenerMonitor, TimeAxisFixedForTheFirstHourThenSliding) {
  Clocked c;
  c.OnAir();
  const qint64 start = c.now;
  // The axis starts at BroadcastStarted's time and spans 3600 s.
  EXPECT_EQ(c.monitor.AxisMin(), start);
  EXPECT_EQ(c.monitor.AxisMax(), start + 3600);
  for (int tick = 1; tick <= 59; ++tick) {
    c.monitor.MinuteTick();
    EXPECT_EQ(c.monitor.AxisMin(), start) << tick;
  }
  // From the 60th tick, each tick slides both ends by 60 s; for example, tick 61 gives start+120.
  for (int tick = 60; tick <= 62; ++tick) {
    c.monitor.MinuteTick();
    EXPECT_EQ(c.monitor.AxisMin(), start + 60 * (tick - 59)) << tick;
    EXPECT_EQ(c.monitor.AxisMax(), c.monitor.AxisMin() + 3600) << tick;
  }
  EXPECT_EQ(c.monitor.MinuteCount(), 62);
  // Back on air before an off-air tick came: the new hour starts fixed again.
  c.monitor.BroadcastStopped();
  c.now += 30;
  c.OnAir();
  c.monitor.MinuteTick();
  EXPECT_EQ(c.monitor.AxisMin(), c.now);
}

TEST(ListenerMonitor, OffAirResetUnlessKept) {
  for (bool keep : {false, true}) {
    Clocked c;
    c.monitor.KeepAfterEnd = keep;
    c.OnAir();
    c.monitor.MinuteTick();
    c.monitor.Handle({0, 1, TLadioRecord({"DJ=a"})});
    c.monitor.Handle({1, 12});
    c.monitor.BroadcastStopped();
    // The first minute tick after going off air zeroes MinuteCount either way. Without
    // KeepAfterEnd it also clears the values and the listing, and moves the axis to now.
    c.now += 600;
    c.monitor.MinuteTick();
    EXPECT_EQ(c.monitor.MinuteCount(), 0);
    EXPECT_EQ(c.monitor.Value(0), keep ? 12 : 0) << keep;
    EXPECT_EQ(c.monitor.Listed(), keep) << keep;
    EXPECT_EQ(c.monitor.AxisMin(), keep ? c.now - 600 : c.now) << keep;
    // The points stay either way; a reset axis has moved past them.
    EXPECT_EQ(c.monitor.Series(0).size(), 1);
  }
}

TEST(ListenerMonitor, ListingTriggerOncePerBroadcast) {
  Clocked c;
  QList<QString> fired;
  QObject::connect(
      &c.monitor, &TListenerMonitor::ListedFirst,
      [&](const TLadioRecord& r, const TMonitorBroadcast& b) { fired << r.Value("DJ") + "@" + b.Server; });
  c.OnAir();
  c.monitor.Handle({0, 0});
  EXPECT_TRUE(fired.isEmpty());
  c.monitor.Handle({0, 1, TLadioRecord({"DJ=first"})});
  c.monitor.Handle({0, 0});
  // ListedFirst fires only on the first listing of a broadcast and sets TwFlag, while LadioText
  // follows the latest record.
  c.monitor.Handle({0, 1, TLadioRecord({"DJ=second"})});  // listed again: no second trigger
  EXPECT_EQ(fired, QList<QString>({"first@std1.ladio.example"}));
  EXPECT_TRUE(c.monitor.TwFlag());
  EXPECT_EQ(c.monitor.LadioText().Value("dj"), QStringLiteral("second"));
  // Starting a broadcast again clears TwFlag, so the next listing signals again.
  c.OnAir();  // the next broadcast may trigger again
  EXPECT_FALSE(c.monitor.TwFlag());
  c.monitor.Handle({0, 1, TLadioRecord({"DJ=third"})});
  EXPECT_EQ(fired.size(), 2);
  EXPECT_TRUE(TListenerMonitor::OnLadio("std1.ladio.example"));
  EXPECT_FALSE(TListenerMonitor::OnLadio("127.0.0.1"));
}

TEST(ListenerMonitor, ClockTextAndAxisLabels) {
  Clocked c;
  // The tick is close to 2^32, so adding 3725000 ms wraps it. The elapsed time must still come out
  // as 1 h 2 min 5 s.
  c.tick = 4'294'967'000u;  // the tick count wraps during the broadcast
  c.OnAir();
  c.tick += 3'725'000;  // 1 h 2 min 5 s later
  c.monitor.ClockTick();
  EXPECT_EQ(c.monitor.TimeText(), QStringLiteral("01時間02分05秒"));
  c.monitor.BroadcastStopped();
  c.tick += 1000;
  // Off air, the clock text keeps its last value.
  c.monitor.ClockTick();  // off air the text stays
  EXPECT_EQ(c.monitor.TimeText(), QStringLiteral("01時間02分05秒"));

  // 36061000 ms is 10 h 1 min 1 s. %d leaves numbers unpadded, while hh, nn and ss pad them to two
  // digits.
  EXPECT_EQ(TListenerMonitor::FormatElapsed("%d:%d:%d", 36'061'000), QStringLiteral("10:1:1"));
  EXPECT_EQ(TListenerMonitor::FormatElapsed("hh:nn:ss", 0), QStringLiteral("00:00:00"));
  struct Case {
    qint64 x;
    const char* label;
  } cases[] = {{9 * 3600 + 5 * 60 + 30, "9:05"},
               {14 * 3600 + 5 * 60, "14:05"},
               {0, "0:00"},
               {86400 * 365 + 23 * 3600 + 59 * 60 + 59, "23:59"}};
  for (const Case& k : cases)
    EXPECT_EQ(TListenerMonitor::AxisLabel(k.x), QString::fromLatin1(k.label)) << k.x;
}

// The minute tick starts a poll on air, and only one at a time.
TEST(ListenerMonitor, MinuteTickPollsTheDirectory) {
  testenv::WidgetApp();
  FakeDirectory directory;
  QFile f(QStringLiteral(TAVIREL_SOURCE_DIR "/tests/community/data/list.v2.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  directory.SetIndex(f.readAll(), FakeDirectory::TCoding::Gzip);
  TListenerPoll poll;
  TListenerMonitor monitor(&poll);
  monitor.DirectoryHost = directory.Host();
  // Off air, a minute tick starts no poll.
  monitor.MinuteTick();  // off air: no poll
  EXPECT_FALSE(poll.Running());
  TMonitorBroadcast b;
  b.Server = "std1.ladio.example";
  b.Port = 8000;
  b.Mount = "/nightwave";
  monitor.BroadcastStarted(b);
  monitor.MinuteTick();
  // A tick while a poll runs starts no second one, but one that comes after the poll has finished
  // may. So there are at most two index requests, with one series point per request.
  monitor.MinuteTick();  // still running or already done: never two at once
  // Value(2) is the peak from kind 3, so 15 means a poll has finished.
  EXPECT_TRUE(testenv::PumpUntil([&] { return monitor.Value(2) == 15; }, 10000));
  EXPECT_TRUE(monitor.Listed());
  EXPECT_EQ(monitor.Value(0), 7);
  EXPECT_EQ(monitor.Value(1), 120);
  EXPECT_LE(directory.IndexRequests(), 2);
  EXPECT_EQ(monitor.Series(0).size(), directory.IndexRequests());
}
