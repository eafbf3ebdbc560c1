/*
 * These tests drive TAnnounceTimer against the fake services. Rig connects the timer's callbacks
 * for connection state, post text, targets and balloon to fields that each test can change. Both
 * status paths answer 200 by default. Most tests tick by hand with an interval of one hour, so the
 * real timer never fires. One test uses a 5 ms interval and pumps events instead. Posts finish
 * asynchronously, so tests wait for the balloon before looking at requests. The last test checks
 * TAnnouncePlan alone: one on-air start arms exactly one of the two moments, and only once.
 */
#include "community/announce_timer.h"

#include "community/announce_plan.h"

#include <gtest/gtest.h>

#include <set>

#include "announce_fake_api.h"
#include "support/event_pump.h"
#include "support/widget_app.h"

namespace {

// Counts ShowBalloon calls and keeps only the latest title and body.
struct Balloon {
  int count = 0;
  QString title, body;
};

// A countdown wired to the fake services, as the main window wires it.
struct Rig {
  FakeAnnounceApi api;
  TAnnounceTimer timer;
  Balloon balloon;
  bool connected = true;
  // Targets returns a copy of this field on each call, so a test may edit it after the Rig is
  // built and before the post.
  TAnnounceTargets targets;

  Rig() {
    api.Set("/1.1/statuses/update.json", {200, "{}", "application/json"});
    api.Set("/api/v1/statuses", {200, "{}", "application/json"});
    // These credentials turn Twitter on; tests clear the access-token secret to leave it off.
    targets.Twitter.ApiBase = api.Base();
    targets.Twitter.ConsumerKey = "key";
    targets.Twitter.ConsumerSecret = "secret";
    targets.TwAccessToken = "1-tok";
    targets.TwAccessTokenSecret = "sec";
    timer.IsConnected = [this] { return connected; };
    timer.BuildBody = [] { return QStringLiteral("放送中です #ラジオ"); };
    timer.Targets = [this] { return targets; };
    timer.ShowBalloon = [this](const QString& t, const QString& b) {
      ++balloon.count;
      balloon.title = t;
      balloon.body = b;
    };
  }
  // Ticks by hand (the real timer kept out of the way) up to `max` times; the
  // tick that sent the announcement, 0 for none.
  int TicksUntilSent(int max) {
    timer.SetIntervalMs(3600 * 1000);
    int sentAt = 0, tick = 0;
    // Keeps the first tick on which Announced fired; tick is captured by reference, so the value
    // read is the loop counter at the moment of emission.
    QObject::connect(&timer, &TAnnounceTimer::Announced, [&] { sentAt = sentAt ? sentAt : tick; });
    for (tick = 1; tick <= max; ++tick) timer.Tick();
    return sentAt;
  }
};

TEST(AnnounceTimer, PostsOnTheTickTheDelayNames) {
  testenv::WidgetApp();
  // A delay of 10 posts on tick 10; delays of 0 and 1 both post on the first tick.
  for (const auto& [delay, tick] : {std::pair{10, 10}, {0, 1}, {1, 1}}) {
    Rig rig;
    rig.timer.Arm(delay);
    rig.timer.SetIntervalMs(3600 * 1000);
    EXPECT_EQ(rig.TicksUntilSent(12), tick) << "delay " << delay;
    EXPECT_FALSE(rig.timer.Armed());
    ASSERT_TRUE(testenv::PumpUntil([&] { return rig.balloon.count == 1; }));
    // Twelve ticks, but only the one post reaches the server.
    EXPECT_EQ(rig.api.Count(), 1u);  // ticks after the post send nothing more
    EXPECT_EQ(rig.balloon.title, QStringLiteral("ツイートを送信しました (Code=200)"));
    EXPECT_EQ(rig.balloon.body, QStringLiteral("放送中です #ラジオ"));
  }
}

TEST(AnnounceTimer, ABroadcastThatEndedFirstPostsNothing) {
  testenv::WidgetApp();
  Rig rig;
  rig.timer.Arm(2);
  rig.timer.Tick();
  // The connection drops before the two-tick delay runs out, so the second tick disarms without
  // posting.
  rig.connected = false;
  rig.timer.Tick();
  testenv::PumpFor(200);
  EXPECT_EQ(rig.api.Count(), 0u);
  EXPECT_EQ(rig.balloon.count, 0);
  EXPECT_FALSE(rig.timer.Armed());
}

TEST(AnnounceTimer, BothTargetsGetTheSameTextAndTheBalloonNamesBoth) {
  testenv::WidgetApp();
  Rig rig;
  rig.targets.FediverseOn = true;
  rig.targets.FediverseServer = rig.api.Base();
  rig.targets.FediverseToken = "bearer-1";
  // Here the real timer fires every 5 ms, so three ticks pass within the pumping below.
  rig.timer.SetIntervalMs(5);  // the real timer, quickly
  QString announced;
  QObject::connect(&rig.timer, &TAnnounceTimer::Announced, [&](const QString& t) { announced = t; });
  rig.timer.Arm(3);
  ASSERT_TRUE(testenv::PumpUntil([&] { return rig.balloon.count == 1; }));
  EXPECT_EQ(announced, QStringLiteral("放送中です #ラジオ"));
  EXPECT_EQ(rig.balloon.title, QStringLiteral("ツイートを送信しました (Code=200) / Fediverseに投稿しました (Code=200)"));
  const auto reqs = rig.api.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The two posts may arrive in either order, so their paths are compared as a set.
  std::set<std::string> paths{reqs[0].path, reqs[1].path};
  EXPECT_EQ(paths, (std::set<std::string>{"/1.1/statuses/update.json", "/api/v1/statuses"}));

  // Fediverse alone, with a refused token: the balloon says why.
  Rig fedi;
  // Clearing the secret leaves Fediverse as the only target.
  fedi.targets.TwAccessTokenSecret.clear();
  fedi.targets.FediverseOn = true;
  fedi.targets.FediverseServer = fedi.api.Base();
  fedi.targets.FediverseToken = "revoked";
  fedi.api.Set("/api/v1/statuses", {401, "{\"error\":\"The access token is invalid\"}", "application/json"});
  fedi.timer.Arm(0);
  fedi.timer.Tick();
  ASSERT_TRUE(testenv::PumpUntil([&] { return fedi.balloon.count == 1; }));
  EXPECT_EQ(fedi.balloon.title, QStringLiteral("Fediverseに投稿しました (Code=401)"));
  EXPECT_TRUE(fedi.balloon.body.contains(QStringLiteral("アクセストークンを受け付けませんでした")));
  EXPECT_EQ(fedi.api.Count(), 1u);
}

TEST(AnnounceTimer, NoAnswerWithinTheWaitIsReportedAsCodeZero) {
  testenv::WidgetApp();
  Rig rig;
  // The server never answers Twitter here; with a 200 ms wait the sender gives up and reports code
  // 0.
  rig.api.Set("/1.1/statuses/update.json", {200, "", "text/plain", /*hold=*/true});
  rig.timer.Sender().WaitMs = 200;
  rig.timer.Arm(0);
  rig.timer.Tick();
  ASSERT_TRUE(testenv::PumpUntil([&] { return rig.balloon.count == 1; }));
  EXPECT_EQ(rig.balloon.title, QStringLiteral("ツイートを送信しました (Code=0)"));
  EXPECT_FALSE(rig.timer.Sender().Busy());
  testenv::PumpFor(100);  // the cancelled request reports nothing more
  EXPECT_EQ(rig.balloon.count, 1);

  // No target on: nothing is sent and no balloon appears.
  Rig none;
  none.targets.TwAccessTokenSecret.clear();
  none.timer.Arm(0);
  none.timer.Tick();
  testenv::PumpFor(100);
  EXPECT_EQ(none.api.Count(), 0u);
  EXPECT_EQ(none.balloon.count, 0);
}

TEST(AnnounceTimer, AConfirmationAnsweredNoPostsNothing) {
  testenv::WidgetApp();
  // The same flow runs with the confirmation answered no and then yes; only yes reaches the
  // server.
  for (const bool yes : {false, true}) {
    Rig rig;
    QString asked;
    rig.timer.ConfirmPost = [&](const QString& text) {
      asked = text;
      return yes;
    };
    rig.timer.Arm(0);
    rig.timer.Tick();
    EXPECT_EQ(asked, QStringLiteral("放送中です #ラジオ"));
    if (yes) {
      ASSERT_TRUE(testenv::PumpUntil([&] { return rig.balloon.count == 1; }));
    }
    testenv::PumpFor(50);
    EXPECT_EQ(rig.api.Count(), yes ? 1u : 0u);
  }
}

TEST(AnnouncePlan, EachStartAnnouncesOnceAtTheRightMoment) {
  const QString ladio = QStringLiteral("std3.") + TAnnouncePlan::LadioDomain();
  struct Case {
    int type;
    QString host;
    int ladioType;
    TAnnouncePlan::TMoment moment;
  } cases[] = {
      {0, ladio, 0, TAnnouncePlan::AtListing},
      {0, ladio, 1, TAnnouncePlan::AtStart},
      {1, ladio, 0, TAnnouncePlan::AtStart},
      {0, "127.0.0.1", 0, TAnnouncePlan::AtStart},
  };
  // Only a type 0 start on a Ladio host with ladioType 0 waits for the listing; every other case
  // announces at start.
  for (const Case& c : cases) {
    TAnnouncePlan plan;
    plan.OnAirStarted(true, c.type, c.host, c.ladioType);
    const bool atStart = c.moment == TAnnouncePlan::AtStart;
    EXPECT_EQ(plan.ArmAtStart(), atStart) << c.host.toStdString();
    EXPECT_EQ(plan.ArmAtListing(), !atStart);
    EXPECT_FALSE(plan.ArmAtStart());  // never twice for one start
    EXPECT_FALSE(plan.ArmAtListing());
  }
  TAnnouncePlan off;
  // When the broadcast is not on air, the start does not arm anything.
  off.OnAirStarted(false, 1, "127.0.0.1", 0);
  EXPECT_FALSE(off.ArmAtStart());
}

}  // namespace
