/*
 * Tests TFediversePoster in two ways. StatusesUrl turns a typed server address into the statuses
 * endpoint or refuses it. Post sends text as JSON with a bearer token to a local FakeAnnounceApi
 * and reports once through Done. PostAndWait gathers that report, so each test checks the status,
 * the error text and what the server received.
 */
#include "community/fediverse_poster.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "announce_fake_api.h"
#include "support/event_pump.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace {

// Status -1 marks that Done never fired, and calls counts every firing so that a duplicate report
// shows up.
struct Outcome {
  int calls = 0, status = -1;
  QString error;
};

Outcome PostAndWait(TFediversePoster& poster, const QString& server, const QString& token, const QString& text) {
  Outcome o;
  // The lambda holds o by reference, so it must be disconnected before o goes out of scope on
  // return.
  QObject::connect(&poster, &TFediversePoster::Done, [&](int s, const QString& e) {
    ++o.calls;
    o.status = s;
    o.error = e;
  });
  poster.Post(server, token, text);
  // The result of PumpUntil is ignored; after the 10000 ms timeout, a post that never finished
  // shows as calls == 0.
  testenv::PumpUntil([&] { return o.calls > 0; }, 10000);
  // The extra 20 ms gives a second Done time to arrive, so a check of calls == 1 catches
  // duplicates.
  testenv::PumpFor(20);
  // This drops every connection from the poster, including the lambda that refers to the local o,
  // so the same poster can be reused safely.
  poster.disconnect();
  return o;
}

TEST(FediversePoster, ServerAddressesBecomeTheStatusesEndpoint) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: refused
  } cases[] = {
      {"mstdn.example", "https://mstdn.example/api/v1/statuses"},
      {" https://mstdn.example/ ", "https://mstdn.example/api/v1/statuses"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/v1/statuses"},
      {"https://host.example/sub/", "https://host.example/sub/api/v1/statuses"},
      {"", nullptr},
      {"ftp://host.example", nullptr},
      {"http://", nullptr},
  };
  // Surrounding spaces and a trailing slash are trimmed, a bare host gets https, a sub-path is
  // kept, and an empty address, a non-http scheme or a scheme with no host are refused.
  for (const Case& c : cases) {
    const auto url = TFediversePoster::StatusesUrl(c.in);
    if (c.out) {
      ASSERT_TRUE(url) << c.in;
      EXPECT_EQ(url->toString(), c.out);
    } else {
      EXPECT_FALSE(url) << c.in;
    }
  }
}

TEST(FediversePoster, PostReachesTheServerWithBearerTokenAndJapaneseText) {
  testenv::WidgetApp();
  FakeAnnounceApi api;
  api.Set("/api/v1/statuses", {200, "{\"id\":\"1\"}", "application/json"});
  TFediversePoster poster;
  const QString text = QStringLiteral("「夜のラジオ」放送中です #ラジオ http://127.0.0.1:8000/live");
  // The trailing slash checks that the request path comes out as /api/v1/statuses, with no doubled
  // slash.
  const Outcome o = PostAndWait(poster, api.Base() + "/", "tok-ABC_123", text);
  EXPECT_EQ(o.calls, 1);
  EXPECT_EQ(o.status, 200);
  EXPECT_TRUE(o.error.isEmpty());
  const auto reqs = api.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/api/v1/statuses");
  EXPECT_EQ(reqs[0].authorization, "Bearer tok-ABC_123");
  EXPECT_EQ(reqs[0].contentType, "application/json");
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(reqs[0].body)).object();
  EXPECT_EQ(body.value("status").toString(), text);
}

TEST(FediversePoster, RefusalsAndMissingServersAreExplained) {
  testenv::WidgetApp();
  FakeAnnounceApi api;
  api.Set("/api/v1/statuses", {401, "{\"error\":\"The access token is invalid\"}", "application/json"});
  TFediversePoster poster;
  Outcome o = PostAndWait(poster, api.Base(), "revoked", "x");
  EXPECT_EQ(o.status, 401);
  EXPECT_TRUE(o.error.contains(QStringLiteral("アクセストークンを受け付けませんでした"))) << o.error.toStdString();
  EXPECT_TRUE(o.error.contains("The access token is invalid"));

  // Nothing listens on a free loopback port, so the connection fails and the status is 0.
  o = PostAndWait(poster, QStringLiteral("http://127.0.0.1:%1").arg(testenv::FreeLoopbackPort()), "t", "x");
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.error.startsWith(QStringLiteral("Fediverseのサーバーに接続できませんでした"))) << o.error.toStdString();

  // Bad input is refused before any request is made, yet Done still fires once with a message.
  o = PostAndWait(poster, "ftp://nowhere", "t", "x");
  EXPECT_EQ(o.calls, 1);
  EXPECT_EQ(o.error, QStringLiteral("Fediverseのサーバーアドレスが正しくありません。"));
  o = PostAndWait(poster, api.Base(), "  ", "x");
  EXPECT_EQ(o.error, QStringLiteral("Fediverseのアクセストークンが入力されていません。"));
  // The one request is the 401 above; the unreachable post went to a different port.
  EXPECT_EQ(api.Count(), 1u);  // neither of the last two went out
}

}  // namespace
