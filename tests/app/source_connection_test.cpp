// The source connection against real peers: TLS to a private Icecast 2 with
// a certificate from a test authority, a self-signed one, a pinned one and a
// changed one; HTTP PUT to Icecast 2; and the SOURCE fallback against a small
// server that does not know PUT.
#include "app/source_connection.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/source_handshake.h"
#include "net/socket_error_text.h"
#include "support/audio_probe.h"
#include "support/event_pump.h"
#include "support/icecast_server.h"
#include "support/raw_listener.h"
#include "support/test_certificates.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace {

using testenv::PumpUntil;

const QByteArray& Mp3Stream() {
  static const QByteArray bytes = audioprobe::LameMp3(audioprobe::StereoTone(440, 4));
  return bytes;
}

TSourceRequest Request(const QString& server, int port, const QString& mount, const QString& password) {
  TSourceRequest r;
  r.Program.Server = server;
  r.Program.Port = port;
  r.Program.Mount = mount;
  r.Program.Password = password;
  r.Program.Title = QStringLiteral("暗号化テスト");
  r.Program.Charset = "UTF-8";
  r.Format = TStreamFormat{"audio/mpeg", "44100", "128", "2"};
  return r;
}

// What one Open ended in, in the order the signals came.
struct Outcome {
  QStringList events;  // "opened", "refused", "failed"
  QString fingerprint;
  bool changed = false;
  QString message;
};

Outcome OpenAndWait(TSourceConnection* c, const TSourceConnection::TTarget& target) {
  Outcome o;
  QObject scope;
  QObject::connect(c, &TSourceConnection::Opened, &scope, [&] { o.events << "opened"; });
  QObject::connect(c, &TSourceConnection::CertificateRefused, &scope, [&](const QString& fp, bool changed) {
    o.events << "refused";
    o.fingerprint = fp;
    o.changed = changed;
  });
  QObject::connect(c, &TSourceConnection::OpenFailed, &scope, [&](const QString& text) {
    o.events << "failed";
    o.message = text;
  });
  c->Open(target);
  PumpUntil([&] { return o.events.contains("opened") || o.events.contains("failed"); }, 20000);
  return o;
}

// Decodes a second of the mount through an https URL (ffmpeg, which does not
// check certificates by default): the number of 16-bit mono samples heard.
qsizetype HeardOverTls(quint16 port, const QString& mount) {
  QProcess ffmpeg;
  ffmpeg.start(testenv::FindProgram("ffmpeg"),
               {"-v", "error", "-i", QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(mount), "-t", "1",
                "-ac", "1", "-f", "s16le", "-"});
  if (!ffmpeg.waitForFinished(20000)) {
    ffmpeg.kill();
    ffmpeg.waitForFinished();
  }
  return ffmpeg.readAllStandardOutput().size() / 2;
}

class SourceConnectionTls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificates = new TestCertificates;
    made = certificates->Make();
    // Read by OpenSSL when a session is made: our test authority stands in
    // for the system's.
    if (made) setenv("SSL_CERT_FILE", QFile::encodeName(certificates->AuthorityPem()).constData(), 1);
  }
  static void TearDownTestSuite() {
    delete certificates;
    certificates = nullptr;
  }
  void SetUp() override {
    testenv::WidgetApp();
    ASSERT_TRUE(made) << certificates->Error().toStdString();
    ASSERT_FALSE(Mp3Stream().isEmpty());
  }
  bool StartServer(const QString& pem) {
    server.TlsCertificate = pem;
    if (server.Start()) return true;
    ADD_FAILURE() << server.Error().toStdString();
    return false;
  }
  TSourceConnection::TTarget Target(const QString& host, const QString& mount, bool put = false) {
    const TSourceRequest r = Request(host, server.TlsPort(), mount, server.SourcePassword);
    TSourceConnection::TTarget t;
    t.host = host;
    t.port = server.TlsPort();
    t.tls = true;
    t.handshake = put ? source_handshake::IcecastPutHandshake(r) : source_handshake::IcecastHandshake(r);
    t.fallbackHandshake = put ? source_handshake::IcecastHandshake(r) : QByteArray();
    t.bytesPerSecond = 16000;
    return t;
  }

  static TestCertificates* certificates;
  static bool made;
  IcecastServer server;
};
TestCertificates* SourceConnectionTls::certificates = nullptr;
bool SourceConnectionTls::made = false;

// A certificate of a trusted authority is taken for the address and for the
// name it was made for, with either method, and the stream reaches the
// server and a listener over TLS.
TEST_F(SourceConnectionTls, TrustedCertificateGoesOnAirAndIsHeard) {
  ASSERT_TRUE(StartServer(certificates->SignedServerPem()));
  const struct {
    const char* host;
    const char* mount;
    bool put;
  } cases[] = {{"127.0.0.1", "/live", false}, {"localhost", "/put", true}};
  std::vector<std::unique_ptr<TSourceConnection>> connections;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    connections.push_back(std::make_unique<TSourceConnection>());
    TSourceConnection* connection = connections.back().get();
    const Outcome o = OpenAndWait(connection, Target(c.host, c.mount, c.put));
    ASSERT_EQ(o.events, QStringList{"opened"}) << o.message.toStdString();
    EXPECT_EQ(connection->AcceptedMethod(), c.put ? "PUT" : "SOURCE");
    connection->Write(Mp3Stream());
    EXPECT_TRUE(server.WaitForSource(c.mount)) << server.ErrorLog().toStdString();
  }
  EXPECT_GT(HeardOverTls(server.TlsPort(), "/live"), 20000);
  PumpUntil([&] { return connections[0]->PendingBytes() == 0; }, 5000);
  EXPECT_EQ(connections[0]->WrittenTotal(), static_cast<uint64_t>(Mp3Stream().size()));
  // A server that vanishes ends the session as it ends a plain connection.
  QSignalSpy lost(connections[0].get(), &TSourceConnection::Lost);
  server.Stop(false);
  ASSERT_TRUE(PumpUntil([&] { return lost.count() == 1; }, 10000));
  EXPECT_EQ(lost.at(0).at(0).toString(),
            TSocketErrorText::Prefixed(TSocketErrorText::ClosedByServer("127.0.0.1", server.TlsPort())));
}

// A self-signed certificate is refused with its fingerprint, is taken once
// pinned, and a pin that no longer matches is refused as a changed certificate.
TEST_F(SourceConnectionTls, SelfSignedCertificateIsRefusedUntilPinned) {
  ASSERT_TRUE(StartServer(certificates->SelfSignedPem()));
  const QByteArray own = TestCertificates::Fingerprint(certificates->SelfSignedPem());
  const QByteArray other = TestCertificates::Fingerprint(certificates->OtherSelfSignedPem());
  ASSERT_EQ(own.size(), 95);
  ASSERT_NE(own, other);
  TSourceConnection connection;

  TSourceConnection::TTarget target = Target("127.0.0.1", "/live");
  Outcome o = OpenAndWait(&connection, target);
  EXPECT_EQ(o.events, (QStringList{"refused", "failed"}));
  EXPECT_EQ(o.fingerprint, QString::fromLatin1(own));
  EXPECT_FALSE(o.changed);
  EXPECT_TRUE(o.message.contains(QStringLiteral("証明書を確認できませんでした"))) << o.message.toStdString();
  EXPECT_TRUE(o.message.contains(QString::fromLatin1(own))) << o.message.toStdString();
  EXPECT_FALSE(server.SourceStatus("/live"));

  target.pinnedSha256 = own;
  o = OpenAndWait(&connection, target);
  ASSERT_EQ(o.events, QStringList{"opened"}) << o.message.toStdString();
  connection.Write(Mp3Stream());
  EXPECT_TRUE(server.WaitForSource("/live"));
  connection.Close();

  target.pinnedSha256 = other;
  target.handshake =
      source_handshake::IcecastHandshake(Request("127.0.0.1", server.TlsPort(), "/other", "hackme"));
  o = OpenAndWait(&connection, target);
  EXPECT_EQ(o.events, (QStringList{"refused", "failed"}));
  EXPECT_EQ(o.fingerprint, QString::fromLatin1(own));
  EXPECT_TRUE(o.changed);
  EXPECT_TRUE(o.message.contains(QStringLiteral("証明書が以前と変わっています"))) << o.message.toStdString();
  EXPECT_TRUE(o.message.contains(QString::fromLatin1(own))) << o.message.toStdString();
  EXPECT_FALSE(server.SourceStatus("/other"));
}

// A certificate of the trusted authority made out to another name is refused
// (the name is checked); pinned, the same certificate is taken.
TEST_F(SourceConnectionTls, CertificateForAnotherNameIsRefusedUnlessPinned) {
  ASSERT_TRUE(StartServer(certificates->OtherNamePem()));
  const QByteArray own = TestCertificates::Fingerprint(certificates->OtherNamePem());
  TSourceConnection connection;
  TSourceConnection::TTarget target = Target("127.0.0.1", "/live");
  Outcome o = OpenAndWait(&connection, target);
  EXPECT_EQ(o.events, (QStringList{"refused", "failed"}));
  EXPECT_EQ(o.fingerprint, QString::fromLatin1(own));
  EXPECT_FALSE(o.changed);
  EXPECT_TRUE(o.message.contains(QStringLiteral("サーバー名のものではありません")))
      << o.message.toStdString();

  target.pinnedSha256 = own.toLower().replace(":", "");  // as a user might paste it
  o = OpenAndWait(&connection, target);
  EXPECT_EQ(o.events, QStringList{"opened"}) << o.message.toStdString();
}

// TLS to a port that speaks plain HTTP fails with words about TLS, and is no
// certificate matter.
TEST_F(SourceConnectionTls, PlainServerFailsClearly) {
  ASSERT_TRUE(StartServer(certificates->SignedServerPem()));
  TSourceConnection connection;
  connection.ConnectTimeoutMs = 2000;  // the server waits for a request head that never comes
  TSourceConnection::TTarget target = Target("127.0.0.1", "/live");
  target.port = server.Port();
  const Outcome o = OpenAndWait(&connection, target);
  EXPECT_EQ(o.events, QStringList{"failed"});
  EXPECT_TRUE(o.message.contains("TLS")) << o.message.toStdString();
}

// Icecast 2 takes the PUT request itself: its access log records the PUT
// line, and the mount shows in its status.
TEST(SourceConnectionPut, IcecastTakesAPut) {
  testenv::WidgetApp();
  IcecastServer server;
  ASSERT_TRUE(server.Start()) << server.Error().toStdString();
  const TSourceRequest r = Request("127.0.0.1", server.Port(), "/live", server.SourcePassword);
  TSourceConnection::TTarget target;
  target.host = "127.0.0.1";
  target.port = server.Port();
  target.handshake = source_handshake::IcecastPutHandshake(r);
  target.fallbackHandshake = source_handshake::IcecastHandshake(r);
  TSourceConnection connection;
  const Outcome o = OpenAndWait(&connection, target);
  ASSERT_EQ(o.events, QStringList{"opened"}) << o.message.toStdString();
  EXPECT_EQ(connection.AcceptedMethod(), "PUT");
  connection.Write(Mp3Stream());
  ASSERT_TRUE(server.WaitForSource("/live"));
  EXPECT_EQ(server.SourceStatus("/live")->value("server_name").toString(), QStringLiteral("暗号化テスト"));
  connection.Close();
  // The access log gets the request line when the source has gone.
  EXPECT_TRUE(PumpUntil([&] { return server.AccessLogCount("\"PUT /live HTTP/1.1\"") == 1; }, 15000));
  EXPECT_EQ(server.AccessLogCount("SOURCE /live"), 0);
}

// A server that does not know PUT gets the SOURCE request on a second
// connection; a refusal of the request itself is reported with no second try.
TEST(SourceConnectionPut, FallsBackOnlyWhenTheMethodIsUnknown) {
  testenv::WidgetApp();
  const struct {
    const char* name;
    QByteArray answer;
    bool fallback;
    int connections;
    const char* said;  // in the message; nullptr when it goes on air
  } cases[] = {
      {"405", "HTTP/1.1 405 Method Not Allowed\r\n\r\n", true, 2, nullptr},
      {"501", "HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\n\r\n", true, 2, nullptr},
      {"400 unknown request",
       "HTTP/1.0 400 Bad Request\r\nContent-Type: text/html\r\n\r\n<b>unknown request</b>\r\n", true, 2,
       nullptr},
      {"closed without a word", "", true, 2, nullptr},
      {"wrong password", "HTTP/1.0 401 Authentication Required\r\n\r\n", true, 1,
       "パスワードを受け付けませんでした"},
      {"mount in use", "HTTP/1.0 403 Mountpoint in use\r\n\r\n", true, 1,
       "マウントポイントを受け付けませんでした"},
      {"no fallback to take", "HTTP/1.1 405 Method Not Allowed\r\n\r\n", false, 1,
       "PUT による放送の送信に対応していません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawListener fake;
    fake.HttpReplies = {c.answer, RawListener::IcecastOk()};
    fake.KeepOpenAfterReply = true;
    ASSERT_TRUE(fake.Start());
    const TSourceRequest r = Request("127.0.0.1", fake.Port(), "/live", "hackme");
    TSourceConnection::TTarget target;
    target.host = "127.0.0.1";
    target.port = fake.Port();
    target.handshake = source_handshake::IcecastPutHandshake(r);
    if (c.fallback) target.fallbackHandshake = source_handshake::IcecastHandshake(r);
    TSourceConnection connection;
    const Outcome o = OpenAndWait(&connection, target);
    EXPECT_EQ(fake.Connections(), c.connections);
    EXPECT_TRUE(fake.Received(0).startsWith("PUT /live HTTP/1.1\r\n"));
    if (c.said) {
      EXPECT_EQ(o.events, QStringList{"failed"});
      EXPECT_TRUE(o.message.contains(QString::fromUtf8(c.said))) << o.message.toStdString();
      EXPECT_EQ(connection.AcceptedMethod(), "");
    } else {
      EXPECT_EQ(o.events, QStringList{"opened"}) << o.message.toStdString();
      EXPECT_EQ(fake.Received(1), source_handshake::IcecastHandshake(r));
      EXPECT_EQ(connection.AcceptedMethod(), "SOURCE");
    }
  }
}

// A proxy in front of the server may say "100 Continue" itself and relay the
// server's answer after the first audio: a refusal then ends the broadcast
// with the server's words; a yes, or nothing, keeps it on air.
TEST(SourceConnectionPut, AnAnswerAfterTheGoAheadIsHeard) {
  testenv::WidgetApp();
  const struct {
    const char* name;
    QByteArray late;
    const char* said;  // in the Lost message
  } cases[] = {
      {"refused", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n",
       "パスワードを受け付けませんでした"},
      {"accepted, then the server goes", "HTTP/1.0 200 OK\r\n\r\n", "接続を切りました"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawListener proxy;
    proxy.HttpReplies = {"HTTP/1.1 100 Continue\r\n\r\n"};
    proxy.KeepOpenAfterReply = true;
    proxy.FollowUps = {c.late};
    ASSERT_TRUE(proxy.Start());
    const TSourceRequest r = Request("127.0.0.1", proxy.Port(), "/live", "hackme");
    TSourceConnection::TTarget target;
    target.host = "127.0.0.1";
    target.port = proxy.Port();
    target.handshake = source_handshake::IcecastPutHandshake(r);
    TSourceConnection connection;
    QSignalSpy lost(&connection, &TSourceConnection::Lost);
    ASSERT_EQ(OpenAndWait(&connection, target).events, QStringList{"opened"});
    connection.Write(Mp3Stream().left(4000));
    ASSERT_TRUE(PumpUntil([&] { return lost.count() == 1; }, 10000));
    const QString message = lost.at(0).at(0).toString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.said))) << message.toStdString();
  }
}

}  // namespace
