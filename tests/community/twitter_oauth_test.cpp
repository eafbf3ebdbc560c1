/*
 * Tests the OAuth 1.0 signing pieces one by one with a fixed nonce and timestamp. It then runs the
 * full login and post through TwitterCli against a fake server and verifies each request, as
 * received, with an outside oauthlib script. Percent-encoding feeds both the header and the
 * signature base. The base and the two secrets feed the HMAC-SHA1 signature, and the parsers turn
 * each token answer into the values the next request signs with.
 */
#include "community/twitter_oauth.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include "announce_fake_api.h"
#include "community/twitter_cli.h"
#include "support/event_pump.h"
#include "support/widget_app.h"

namespace {

using twitter_oauth::OAuthEncode;

// A fixed consumer key, nonce and timestamp with no token or verifier, so the header and the
// signature base come out the same on every run. Tests copy it and fill in Token or Verifier.
const TOAuthValues kValues{"ck20charconsumerkey", "ABCDEFGHIJKLMNOPQRST", "1700000000", "", ""};

// The standard OAuth 1.0 procedure (oauthlib) run over a request as it was
// received: "OK" when the signature verifies.
QString OracleVerdict(const QString& uri, const FakeAnnounceApi::Request& r, const QString& consumerSecret,
                      const QString& tokenSecret) {
  // Gives the script everything it needs to recompute the signature: the request as the fake
  // server recorded it, the URI the client signed against and both secrets.
  QJsonObject o{{"method", QString::fromStdString(r.method)},
                {"uri", uri},
                {"authorization", QString::fromStdString(r.authorization)},
                {"body", QString::fromStdString(r.body)},
                {"content_type", QString::fromStdString(r.contentType)},
                {"client_secret", consumerSecret},
                {"token_secret", tokenSecret}};
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral(TAVIREL_SOURCE_DIR "/tests/community/twitter_oauth_oracle.py")});
  if (!p.waitForStarted()) return QStringLiteral("python3 did not start");
  p.write(QJsonDocument(o).toJson());
  p.closeWriteChannel();
  p.waitForFinished(30000);
  // Standard error is appended so that a Python failure shows its message in the failed comparison
  // with "OK".
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

TEST(TwitterOAuth, PercentEncodingKeepsOnlyUnreservedCharacters) {
  // Only A–Z, a–z, 0–9 and - . _ ~ pass through. Every other byte of the UTF-8 form becomes % and
  // two upper-case hex digits, so a space is %20 rather than +, and the two characters 放送 give six
  // escapes.
  struct Case {
    QString in;
    const char* out;
  } cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b#c&d=e+f/g%h*i", "a%20b%23c%26d%3De%2Bf%2Fg%25h%2Ai"},
      {"放送", "%E6%94%BE%E9%80%81"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OAuthEncode(c.in), QLatin1String(c.out)) << c.in.toStdString();
  // The nonce is 20 upper-case letters, the same shape as the fixed nonce in kValues.
  EXPECT_EQ(twitter_oauth::MakeNonce().size(), 20);
  EXPECT_TRUE(QRegularExpression("^[A-Z]{20}$").match(twitter_oauth::MakeNonce()).hasMatch());
}

TEST(TwitterOAuth, HeadersCarryTheirPairsInTheFixedOrder) {
  TOAuthValues access = kValues;
  access.Token = "reqtoken";
  access.Verifier = "1234567";
  TOAuthValues twit = kValues;
  twit.Token = "123-acc";
  // The signature is passed in ready-made and is percent-encoded into the header, so "a+b="
  // becomes "a%2Bb%3D". Each kind has its own pair order. The token requests lead with the nonce
  // and callback "oob", the access request adds the verifier after the token, and the post carries
  // no callback. Headers are compared byte for byte, spacing included.
  struct Case {
    TTwitterRequestKind kind;
    TOAuthValues v;
    const char* header;
  } cases[] = {
      {TTwitterRequestKind::RequestToken, kValues,
       "OAuth oauth_nonce=\"ABCDEFGHIJKLMNOPQRST\", oauth_callback=\"oob\", oauth_token=\"\", "
       "oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"1700000000\", oauth_consumer_key=\"ck20charconsumerkey\", "
       "oauth_signature=\"a%2Bb%3D\", oauth_version=\"1.0\""},
      {TTwitterRequestKind::RequestAccess, access,
       "OAuth oauth_nonce=\"ABCDEFGHIJKLMNOPQRST\", oauth_callback=\"oob\", oauth_token=\"reqtoken\", "
       "oauth_verifier=\"1234567\", oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"1700000000\", "
       "oauth_consumer_key=\"ck20charconsumerkey\", oauth_signature=\"a%2Bb%3D\", oauth_version=\"1.0\""},
      {TTwitterRequestKind::Twit, twit,
       "OAuth oauth_consumer_key=\"ck20charconsumerkey\", oauth_signature_method=\"HMAC-SHA1\", "
       "oauth_timestamp=\"1700000000\", oauth_nonce=\"ABCDEFGHIJKLMNOPQRST\", oauth_version=\"1.0\", "
       "oauth_token=\"123-acc\",  oauth_signature=\"a%2Bb%3D\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(twitter_oauth::AuthorizationHeader(c.kind, c.v, "a+b="), QByteArray(c.header));
}

TEST(TwitterOAuth, SignatureBaseOfTheRequestTokenHasAnEmptyTokenAndKnownSignature) {
  // The base is the method, the encoded URL and the encoded, name-sorted parameter string, joined
  // by &. The request-token base keeps oauth_token with an empty value.
  const QString base = twitter_oauth::SignBase(TTwitterRequestKind::RequestToken, "http://h/oauth/request_token", kValues);
  EXPECT_EQ(base,
            "GET&http%3A%2F%2Fh%2Foauth%2Frequest_token&oauth_callback%3Doob%26oauth_consumer_key%3Dck20charconsumerkey"
            "%26oauth_nonce%3DABCDEFGHIJKLMNOPQRST%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1700000000"
            "%26oauth_token%3D%26oauth_version%3D1.0");
  // HMAC-SHA1 keyed with enc(consumer secret) + "&" + enc(token secret) (values from Python's hmac).
  EXPECT_EQ(twitter_oauth::Signature("Jefe", "", "what do ya want for nothing?"), "/k0g9aDVnhS67tsWyuxJqU4jDC0=");
  // Each secret is encoded before the join, giving the key "c%26s&t%20s", so the & inside the
  // consumer secret is not taken for the separator.
  EXPECT_EQ(twitter_oauth::Signature("c&s", "t s", "base"), "2x4Ce3B9MtAACZcXWd+MaNt8l9w=");
}

TEST(TwitterOAuth, StatusIsEncodedOnceInTheBodyAndTwiceInTheSignatureBase) {
  TOAuthValues v = kValues;
  v.Token = "123-acc";
  const QString status = QStringLiteral("放送中 #ラジオ a&b");
  EXPECT_EQ(twitter_oauth::StatusBody(status),
            "status=%E6%94%BE%E9%80%81%E4%B8%AD%20%23%E3%83%A9%E3%82%B8%E3%82%AA%20a%26b");
  // In the base the status is encoded once as a parameter value and again as part of the whole
  // parameter string. Each % of the body therefore turns into %25: %E6 becomes %25E6 and a space
  // becomes %2520.
  const QString base = twitter_oauth::SignBase(TTwitterRequestKind::Twit, "http://h/1.1/statuses/update.json", v, status);
  EXPECT_TRUE(base.startsWith("POST&"));
  EXPECT_FALSE(base.contains("oauth_callback"));
  EXPECT_TRUE(base.endsWith("oauth_version%3D1.0%26status%3D%25E6%2594%25BE%25E9%2580%2581%25E4%25B8%25AD%2520%2523"
                            "%25E3%2583%25A9%25E3%2582%25B8%25E3%2582%25AA%2520a%2526b"))
      << base.toStdString();
}

TEST(TwitterOAuth, ParsersTakeRealAnswersAndRefuseOthers) {
  const auto rt = twitter_oauth::ParseRequestToken(
      "oauth_token=NPjffvd4dR0X8lFaep8xWxpW3ipqsOozKDDbR3ljUd1&oauth_token_secret=veEUpWEa1etFdz5c6g2SGVHHhjcVIsUJ6TnG0TyOV"
      "&oauth_callback_confirmed=true");
  // A request token is taken only with a non-empty token and secret and
  // oauth_callback_confirmed=true. Anything else, HTML and empty bodies included, gives no value.
  ASSERT_TRUE(rt);
  EXPECT_EQ(rt->Token, "NPjffvd4dR0X8lFaep8xWxpW3ipqsOozKDDbR3ljUd1");
  EXPECT_EQ(rt->TokenSecret, "veEUpWEa1etFdz5c6g2SGVHHhjcVIsUJ6TnG0TyOV");
  for (const char* bad : {"oauth_token=a&oauth_token_secret=b&oauth_callback_confirmed=false",
                          "oauth_token=a&oauth_token_secret=b", "oauth_token=&oauth_token_secret=&oauth_callback_confirmed=true",
                          "<html>Rate limit exceeded</html>", ""})
    EXPECT_FALSE(twitter_oauth::ParseRequestToken(bad)) << bad;

  const auto ad = twitter_oauth::ParseAccessData(
      "oauth_token=6240909-qDozMyjHnQehpW1iitjeIAzTQ2IkrtmSwoCWKbtK&oauth_token_secret=2EDdC9FG5ay2pJ2LiH0ZKHhpPj1UlYnSaUQjkhBH"
      "&user_id=6253282&screen_name=twitterapi\n");
  // Access data also needs user_id, and a trailing newline on the body does not end up in the
  // screen name.
  ASSERT_TRUE(ad);
  EXPECT_EQ(ad->Token, "6240909-qDozMyjHnQehpW1iitjeIAzTQ2IkrtmSwoCWKbtK");
  EXPECT_EQ(ad->TokenSecret, "2EDdC9FG5ay2pJ2LiH0ZKHhpPj1UlYnSaUQjkhBH");
  EXPECT_EQ(ad->UserID, "6253282");
  EXPECT_EQ(ad->ScreenName, "twitterapi");
  for (const char* bad : {"oauth_token=a&oauth_token_secret=b&screen_name=x", "oauth_token=&oauth_token_secret=&user_id=1",
                          "Invalid request token.", ""})
    EXPECT_FALSE(twitter_oauth::ParseAccessData(bad)) << bad;
}

// The three requests as the client really sends them, verified by oauthlib.
TEST(TwitterOAuth, RequestsAsSentVerifyWithTheStandardProcedure) {
  testenv::WidgetApp();
  FakeAnnounceApi api;
  // The tokens and secrets carry -, _, ~ and . so that unreserved characters run through the whole
  // flow.
  api.Set("/oauth/request_token",
          {200, "oauth_token=req-TOKEN_1&oauth_token_secret=reqSecret~2&oauth_callback_confirmed=true"});
  api.Set("/oauth/access_token",
          {200, "oauth_token=42-accTOKEN&oauth_token_secret=accSecret.3&user_id=42&screen_name=dj_tavi"});
  api.Set("/1.1/statuses/update.json", {200, "{\"id\":1}", "application/json"});
  TTwitterConfig config;
  config.ApiBase = api.Base();
  config.ConsumerKey = "AbCdEfGhIjKlMnOpQrSt";
  config.ConsumerSecret = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFG";
  TwitterCli cli(config);
  int done = 0;
  cli.FOnReqDone = [&] { ++done; };

  // Each step uses what the previous one stored: the request token for the PIN URL and the access
  // request, then the access token and secret for the post. done counts one completion per step.
  cli.Login();
  ASSERT_TRUE(testenv::PumpUntil([&] { return done == 1; }));
  EXPECT_EQ(cli.LastHttpStatus, 200);
  EXPECT_EQ(cli.OAuthToken, "req-TOKEN_1");
  EXPECT_EQ(cli.RequestPinURL(), config.AuthorizeBase + "/oauth/authorize?oauth_token=req-TOKEN_1");
  cli.AccessPIN = "0123456";
  cli.ContinuePINLogin();
  ASSERT_TRUE(testenv::PumpUntil([&] { return done == 2; }));
  EXPECT_EQ(cli.LastHttpStatus, 200);
  EXPECT_EQ(cli.AccessToken, "42-accTOKEN");
  EXPECT_EQ(cli.AccessTokenSecret, "accSecret.3");
  EXPECT_EQ(cli.AccessUserID, "42");
  EXPECT_EQ(cli.AccessScreenName, "dj_tavi");
  // Spaces, #, %, & and non-ASCII text exercise both the single encoding in the body and the
  // doubled encoding in the base.
  const QString status = QStringLiteral("[12:00] 番組「夜の ラジオ」放送中 #tavirel #ラジオ 100% & more");
  cli.SendTwit(status);
  ASSERT_TRUE(testenv::PumpUntil([&] { return done == 3; }));
  EXPECT_EQ(cli.LastHttpStatus, 200);

  const auto reqs = api.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].method, "GET");
  // Request 0 is signed with the consumer secret and an empty token secret, request 1 with the
  // request-token secret, and request 2 with the access-token secret.
  EXPECT_NE(reqs[0].authorization.find("oauth_token=\"\""), std::string::npos);
  EXPECT_EQ(OracleVerdict(config.URLRequestToken(), reqs[0], config.ConsumerSecret, ""), "OK");
  EXPECT_NE(reqs[1].authorization.find("oauth_verifier=\"0123456\""), std::string::npos);
  EXPECT_EQ(OracleVerdict(config.URLRequestAccess(), reqs[1], config.ConsumerSecret, "reqSecret~2"), "OK");
  EXPECT_EQ(reqs[2].method, "POST");
  EXPECT_EQ(reqs[2].body, twitter_oauth::StatusBody(status).toStdString());
  EXPECT_EQ(OracleVerdict(config.URLTwit(), reqs[2], config.ConsumerSecret, "accSecret.3"), "OK");
  // A wrong secret must not verify: the oracle really checks.
  EXPECT_NE(OracleVerdict(config.URLTwit(), reqs[2], config.ConsumerSecret, "other"), "OK");
}

}  // namespace
