#include "app/reconnect_countdown.h"

#include <gtest/gtest.h>

namespace {
// Ticks until a start is asked for; returns the shown numbers and the tick number of the start.
std::pair<std::vector<int>, int> RunUntilStart(TReconnectCountdown& c, int maxTicks = 100) {
  std::vector<int> shown;
  for (int tick = 1; tick <= maxTicks; ++tick) {
    const auto step = c.Tick();
    if (step.action == TReconnectCountdown::TAction::Start) return {shown, tick};
    if (step.action == TReconnectCountdown::TAction::Show) shown.push_back(step.count);
  }
  return {shown, -1};
}
}  // namespace

TEST(ReconnectCountdown, StartsOnTheTickAfterZeroWasShown) {
  struct Case {
    int seconds;
    std::vector<int> shown;
    int startTick;
  } cases[] = {
      {5, {4, 3, 2, 1, 0}, 6},
      {1, {0}, 2},
      {0, {}, 1},
      {-3, {}, 1},
  };
  for (const Case& c : cases) {
    TReconnectCountdown countdown;
    countdown.Begin(c.seconds);
    const auto [shown, tick] = RunUntilStart(countdown);
    EXPECT_EQ(shown, c.shown) << c.seconds;
    EXPECT_EQ(tick, c.startTick) << c.seconds;
    EXPECT_FALSE(countdown.Running());
    EXPECT_EQ(countdown.Tick().action, TReconnectCountdown::TAction::None) << "one start per countdown";
  }
}

TEST(ReconnectCountdown, CancelStopsItAndABeginRearmsIt) {
  TReconnectCountdown countdown;
  countdown.Begin(3);
  countdown.Tick();
  countdown.Cancel();
  EXPECT_EQ(RunUntilStart(countdown, 10).second, -1);
  // A failed start leads to a new countdown from the full value.
  countdown.Begin(2);
  EXPECT_EQ(RunUntilStart(countdown).second, 3);
}
