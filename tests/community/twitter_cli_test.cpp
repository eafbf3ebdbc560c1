/*
 * Drives TwitterCli against a local fake API to check how a request sequence ends. A failed or
 * unusable answer, a refused access token and an unreachable server each report completion exactly
 * once, keeping the status and the answer text. A client destroyed while the server holds its
 * request is never called back.
 */
#include "community/twitter_cli.h"

#include <gtest/gtest.h>

#include "announce_fake_api.h"
#include "support/event_pump.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace {

// Points the client at the fake server; the key and secret feed the request signatures.
TTwitterConfig ConfigFor(const QString& base) {
  TTwitterConfig c;
  c.ApiBase = base;
  c.ConsumerKey = "key";
  c.ConsumerSecret = "secret";
  return c;
}

// Each failing answer ends the login sequence once, with what the client holds.
TEST(TwitterCli, FailedOrUnusableAnswersEndTheSequence) {
  testenv::WidgetApp();
  struct Case {
    int status;
    std::string body;
    int expectStatus;
  } cases[] = {
      {401, "Desktop applications only support the oauth_callback value 'oob'", 401},
      {200, "oauth_token=a&oauth_token_secret=b", 0},  // not confirmed
      {503, "", 503},
  };
  for (const Case& c : cases) {
    FakeAnnounceApi api;
    api.Set("/oauth/request_token", {c.status, c.body});
    TwitterCli cli(ConfigFor(api.Base()));
    int done = 0;
    QObject::connect(&cli, &TwitterCli::ReqDone, [&] { ++done; });
    cli.Login();
    // After the first completion, events are pumped 50 ms longer so that a second ReqDone would be
    // counted.
    ASSERT_TRUE(testenv::PumpUntil([&] { return done == 1; }));
    testenv::PumpFor(50);
    EXPECT_EQ(done, 1);
    // A 200 answer without oauth_callback_confirmed is reported as status 0.
    EXPECT_EQ(cli.LastHttpStatus, c.expectStatus) << c.body;
    EXPECT_TRUE(cli.OAuthToken.isEmpty());
    EXPECT_EQ(cli.LastReq, trLogin);
    EXPECT_EQ(cli.ResultStrings.join('\n').toStdString(), c.body);
  }
}

TEST(TwitterCli, RefusedAccessTokenKeepsNoAccountAndNoServerGivesAnErrorLine) {
  testenv::WidgetApp();
  FakeAnnounceApi api;
  api.Set("/oauth/access_token", {401, "Invalid oauth_verifier parameter"});
  TwitterCli cli(ConfigFor(api.Base()));
  int done = 0;
  cli.FOnReqDone = [&] { ++done; };
  // ContinuePINLogin takes the request token and the PIN already held, as Login and the user would
  // leave them.
  cli.OAuthToken = "req";
  cli.AccessPIN = "999";
  cli.ContinuePINLogin();
  ASSERT_TRUE(testenv::PumpUntil([&] { return done == 1; }));
  EXPECT_EQ(cli.LastHttpStatus, 401);
  EXPECT_TRUE(cli.AccessToken.isEmpty());
  EXPECT_EQ(cli.LastInternalReq, trRequestAccess);

  // Nobody listens on this port, so the post fails at connection and leaves status 0 and a single
  // ERROR line.
  const quint16 closed = testenv::FreeLoopbackPort();
  TwitterCli none(ConfigFor(QStringLiteral("http://127.0.0.1:%1").arg(closed)));
  int noneDone = 0;
  none.FOnReqDone = [&] { ++noneDone; };
  none.SetStoredLogin("t", "s");
  none.SendTwit("x");
  ASSERT_TRUE(testenv::PumpUntil([&] { return noneDone == 1; }));
  EXPECT_EQ(none.LastHttpStatus, 0);
  ASSERT_EQ(none.ResultStrings.size(), 1);
  EXPECT_TRUE(none.ResultStrings[0].startsWith("ERROR ")) << none.ResultStrings[0].toStdString();
}

TEST(TwitterCli, AClientReleasedDuringARequestIsNeverCalledBack) {
  testenv::WidgetApp();
  FakeAnnounceApi api;
  api.Set("/1.1/statuses/update.json", {200, "", "text/plain", /*hold=*/true});
  int done = 0;
  {
    TwitterCli cli(ConfigFor(api.Base()));
    cli.FOnReqDone = [&] { ++done; };
    cli.SetStoredLogin("t", "s");
    cli.SendTwit("held");
    // The held answer keeps the request open. Waiting for the server's count proves the request
    // was sent before the client goes out of scope; done is declared outside the scope, so it
    // outlives the client.
    ASSERT_TRUE(testenv::PumpUntil([&] { return api.Count() == 1; }));
    EXPECT_TRUE(cli.Busy());
  }
  testenv::PumpFor(100);
  EXPECT_EQ(done, 0);
}

}  // namespace
