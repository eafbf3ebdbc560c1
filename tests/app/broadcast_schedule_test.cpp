#include "app/broadcast_schedule.h"

#include <gtest/gtest.h>

namespace {
const QDate kDay(2026, 12, 12);
QDateTime At(int h, int m, int s, int ms = 0) { return QDateTime(kDay, QTime(h, m, s, ms)); }

// Runs one tick per second from `from` for `seconds` seconds and records the
// ticks (offsets) on which start and end were due.
std::pair<std::vector<int>, std::vector<int>> RunTicks(const TScheduleSettings& s, const QDateTime& from, int seconds) {
  std::vector<int> starts, ends;
  for (int i = 0; i < seconds; ++i) {
    const auto due = TBroadcastSchedule::Check(s, from.addSecs(i));
    if (due.start) starts.push_back(i);
    if (due.end) ends.push_back(i);
  }
  return {starts, ends};
}
}  // namespace

TEST(BroadcastSchedule, StartAndEndFireOnTheirTickOnly) {
  TScheduleSettings s{true, kDay, QTime(20, 0, 0), true, kDay, QTime(21, 30, 15)};
  // Ticks land 370 ms into each second, as a timer started at an odd moment does.
  const auto [starts, ends] = RunTicks(s, At(19, 59, 50, 370), 2 * 3600);
  EXPECT_EQ(starts, std::vector<int>{10});
  EXPECT_EQ(ends, std::vector<int>{10 + 90 * 60 + 15});
}

TEST(BroadcastSchedule, NothingFiresWhenSwitchedOffPastOrOnAnotherDay) {
  struct Case {
    const char* why;
    TScheduleSettings s;
  } cases[] = {
      {"switched off", {false, kDay, QTime(20, 0, 0), false, kDay, QTime(20, 0, 5)}},
      {"moment already past", {true, kDay, QTime(19, 0, 0), true, kDay, QTime(19, 30, 0)}},
      {"same time another day", {true, kDay.addDays(1), QTime(20, 0, 0), true, kDay.addDays(-1), QTime(20, 0, 1)}},
      {"no date chosen", {true, QDate(), QTime(20, 0, 0), true, QDate(), QTime(20, 0, 1)}},
  };
  for (const Case& c : cases) {
    const auto [starts, ends] = RunTicks(c.s, At(19, 59, 0), 600);
    EXPECT_TRUE(starts.empty()) << c.why;
    EXPECT_TRUE(ends.empty()) << c.why;
  }
}

TEST(BroadcastSchedule, MillisecondsOfTheMomentAndTickAreIgnored) {
  TScheduleSettings s{true, kDay, QTime(20, 0, 0, 999), false, {}, {}};
  EXPECT_TRUE(TBroadcastSchedule::Check(s, At(20, 0, 0, 1)).start);
  EXPECT_FALSE(TBroadcastSchedule::Check(s, At(20, 0, 1, 0)).start);
}
