#include "net/meta_updater.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <QFile>
#include <QJsonObject>
#include <cstdlib>

#include "support/icecast_server.h"
#include "support/raw_listener.h"
#include "support/test_certificates.h"

namespace {

// A title server answering each request with `replies` in turn.
struct TitleServer : RawListener {
  explicit TitleServer(QList<QByteArray> replies = {HttpOk()}) {
    HttpReplies = std::move(replies);
    Start();
  }
};

TMetaUpdateSnapshot OnAir(int port, int type) {
  TMetaUpdateSnapshot s;
  s.connected = true;
  s.server = QStringLiteral("127.0.0.1");
  s.port = port;
  s.password = QStringLiteral("hackme");
  s.serverType = type;
  s.mount = QStringLiteral("/live");
  s.title = QStringLiteral("A&B ＋ C");
  return s;
}

}  // namespace

TEST(MetaUpdater, SendsTheExactRequestForEachServerType) {
  for (int type : {0, 1}) {
    TitleServer server;
    TMetaUpdater updater;
    const TMetaUpdateSnapshot s = OnAir(server.Port(), type);
    ASSERT_TRUE(updater.Send(s));
    const auto got = server.WaitForRequest(5000);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, TMetaUpdateRequest::HttpRequest(s));
    EXPECT_TRUE(got->contains(type == 0 ? "&song=A%26B+%81%7b+C HTTP/1.0"
                                        : "&song=A%26B%20%81%7b%20C&charset=CP932 HTTP/1.0"));
    updater.TerminateAndWait();
  }
}

TEST(MetaUpdater, NothingGoesOutOffAirOrInOfflineMode) {
  TitleServer server;
  TMetaUpdater updater;
  TMetaUpdateSnapshot offAir = OnAir(server.Port(), 0);
  offAir.connected = false;
  TMetaUpdateSnapshot offline = OnAir(server.Port(), 0);
  offline.offline = true;
  EXPECT_FALSE(updater.Send(offAir));
  EXPECT_FALSE(updater.Send(offline));
  EXPECT_FALSE(server.WaitForRequest(1000).has_value());
  EXPECT_EQ(server.Connections(), 0);
}

TEST(MetaUpdater, ARequestWhileOneRunsIsDroppedAndStopDoesNotHang) {
  RawListener slow;  // accepts, then never answers
  ASSERT_TRUE(slow.Start());
  TMetaUpdater updater;
  std::atomic<int> finished{0};
  updater.SetOnFinished([&](const QByteArray&) { ++finished; });
  ASSERT_TRUE(updater.Send(OnAir(slow.Port(), 0)));
  EXPECT_FALSE(updater.Send(OnAir(slow.Port(), 1)));
  EXPECT_TRUE(updater.Running());
  const auto start = std::chrono::steady_clock::now();
  updater.TerminateAndWait();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(updater.Running());
  EXPECT_EQ(finished.load(), 1);
}

TEST(MetaUpdater, UnreachableServerIsSwallowedAndTheNextUpdateRuns) {
  int closedPort;
  {
    TitleServer gone;
    closedPort = gone.Port();
  }  // nothing listens there any more
  TMetaUpdater updater;
  std::promise<QByteArray> done;
  updater.SetOnFinished([&](const QByteArray& sent) { done.set_value(sent); });
  ASSERT_TRUE(updater.Send(OnAir(closedPort, 0)));
  EXPECT_TRUE(done.get_future().get().isEmpty());
  while (updater.Running()) usleep(1000);
  updater.SetOnFinished({});
  TitleServer server;
  EXPECT_TRUE(updater.Send(OnAir(server.Port(), 0)));
  EXPECT_TRUE(server.WaitForRequest(5000).has_value());
}

// Right after a start the server may not know the new source yet and answers
// 400; that title is tried again. Other answers are final.
TEST(MetaUpdater, ATitleRefusedForAMissingSourceIsTriedAgain) {
  const QByteArray missing = "HTTP/1.0 400 Bad Request\r\n\r\nSource does not exist";
  const QByteArray denied = "HTTP/1.0 401 Authentication Required\r\n\r\n";
  const struct {
    const char* name;
    QList<QByteArray> replies;
    int requests;
  } cases[] = {
      {"accepted at once", {RawListener::HttpOk()}, 1},
      {"source there on the third try", {missing, missing, RawListener::HttpOk()}, 3},
      {"never there: a bounded number of tries", {missing}, 5},
      {"wrong password: no retry", {denied}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TitleServer server(c.replies);
    TMetaUpdater updater;
    std::promise<QByteArray> done;
    updater.SetOnFinished([&](const QByteArray& sent) { done.set_value(sent); });
    const TMetaUpdateSnapshot s = OnAir(server.Port(), 0);
    ASSERT_TRUE(updater.Send(s));
    EXPECT_EQ(done.get_future().get(), TMetaUpdateRequest::HttpRequest(s));
    EXPECT_EQ(server.Connections(), c.requests);
    for (int i = 0; i < server.Connections(); ++i) EXPECT_EQ(server.Received(i), TMetaUpdateRequest::HttpRequest(s));
    updater.TerminateAndWait();
  }
}

// A title over TLS reaches a TLS Icecast 2 whose certificate comes from the
// trusted test authority, or is pinned; a pin of another certificate lets
// nothing through.
TEST(MetaUpdater, TitleOverTlsReachesIcecast) {
  TestCertificates certificates;
  ASSERT_TRUE(certificates.Make()) << certificates.Error().toStdString();
  setenv("SSL_CERT_FILE", QFile::encodeName(certificates.AuthorityPem()).constData(), 1);
  IcecastServer server;
  server.TlsCertificate = certificates.SignedServerPem();
  ASSERT_TRUE(server.Start()) << server.Error().toStdString();
  IcecastSource source;
  ASSERT_TRUE(source.Open(server.Port(), "/live", server.SourcePassword, "tls"));
  ASSERT_TRUE(server.WaitForSource("/live"));
  const struct {
    const char* name;
    QByteArray pin;
    QString title;  // empty: the update must not get through
  } cases[] = {
      {"trusted authority", {}, QStringLiteral("夜のテスト 1")},
      {"another certificate pinned", TestCertificates::Fingerprint(certificates.OtherSelfSignedPem()), {}},
      {"own certificate pinned", TestCertificates::Fingerprint(certificates.SignedServerPem()),
       QStringLiteral("夜のテスト 3")},
  };
  QString shown;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMetaUpdateSnapshot s = OnAir(server.TlsPort(), 0);
    s.password = server.SourcePassword;
    s.utf8 = true;
    s.title = c.title.isEmpty() ? QStringLiteral("届かない題名") : c.title;
    s.tls = true;
    s.pinnedSha256 = c.pin;
    TMetaUpdater updater;
    std::promise<int> answered;
    updater.SetOnAnswered([&](int status) { answered.set_value(status); });
    ASSERT_TRUE(updater.Send(s));
    EXPECT_EQ(answered.get_future().get(), c.title.isEmpty() ? 0 : 200);
    updater.TerminateAndWait();
    if (!c.title.isEmpty()) shown = c.title;
    // The server applies a title as stream data passes, and its status page
    // takes a moment to show it.
    QString title;
    for (int i = 0; i < 50 && title != shown; ++i, usleep(100000)) {
      source.Send(QByteArray(4096, '\0'));
      title = server.SourceStatus("/live").value_or(QJsonObject()).value("title").toString();
    }
    EXPECT_EQ(title, shown);
  }
}
