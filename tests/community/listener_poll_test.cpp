#include "community/listener_poll.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <memory>

#include "community/fake_directory.h"
#include "community/listener_monitor.h"
#include "platform/sjis_text.h"
#include "support/endless_http_server.h"
#include "support/event_pump.h"
#include "support/icecast_server.h"
#include "support/test_certificates.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace {

QByteArray Fixture(const char* name) {
  QFile f(QStringLiteral(TAVIREL_SOURCE_DIR "/tests/community/data/%1").arg(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using TMessages = QList<QPair<int, qint32>>;

// Runs one poll and collects what reached this thread, in order.
struct PollRun {
  TListenerPoll poll;
  TMessages messages;
  QList<TLadioRecord> records;
  bool finished = false;
  PollRun() {
    QObject::connect(&poll, &TListenerPoll::Delivered, [this](const TMonitorMessage& m) {
      messages.append({m.W, m.V});
      if (m.W == 0 && m.V == 1) records.append(m.Record);
    });
    QObject::connect(&poll, &TListenerPoll::Finished, [this] { finished = true; });
  }
  TMessages Run(const TListenerPollSnapshot& s) {
    messages.clear();
    finished = false;
    EXPECT_TRUE(poll.Start(s));
    EXPECT_TRUE(testenv::PumpUntil([&] { return finished; }, 20000));
    EXPECT_FALSE(poll.Running());
    return messages;
  }
};

TListenerPollSnapshot Snapshot(const QString& server, int port, const QString& mount, int type,
                               const QString& directory) {
  TListenerPollSnapshot s;
  s.Broadcast.Server = server;
  s.Broadcast.Port = port;
  s.Broadcast.Mount = mount;
  s.Broadcast.Password = QStringLiteral("hack&me #1");
  s.Broadcast.ServerType = type;
  s.DirectoryHost = directory;
  return s;
}

}  // namespace

TEST(ListenerPoll, ShoutcastStatistics) {
  testenv::WidgetApp();
  FakeDirectory server;
  const QByteArray xml = Fixture("shoutcast_viewxml.xml");
  QByteArray tenDigits = xml;
  tenDigits.replace("<CURRENTLISTENERS>12<", "<CURRENTLISTENERS>1234567890<");
  QByteArray noTags = xml;
  noTags.replace("<REPORTEDLISTENERS>25</REPORTEDLISTENERS>", "")
      .replace("<PEAKLISTENERS>30</PEAKLISTENERS>", "");
  struct Case {
    const char* name;
    QByteArray body;
    TMessages expected;
  } cases[] = {
      {"12 listeners", xml, {{1, 12}, {2, 25}, {3, 30}, {4, 0}}},
      {"ten-digit count", tenDigits, {{1, 0}, {2, 25}, {3, 30}, {4, 0}}},
      {"missing tags", noTags, {{1, 12}, {2, 0}, {3, 0}, {4, 0}}},
  };
  PollRun run;
  const auto s = Snapshot("127.0.0.1", server.Port(), "/", 1, {});
  for (const Case& c : cases) {
    server.SetShoutcastXml(c.body);
    EXPECT_EQ(run.Run(s), c.expected) << c.name;
  }
  // The password reaches the server intact, whatever it holds.
  EXPECT_EQ(server.LastShoutcastQuery(), "pass=hack%26me%20%231&mode=viewxml");
  // A refused request and a server that is not there both give zeros, graphed as such.
  server.SetStatus(401);
  EXPECT_EQ(run.Run(s), TMessages({{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  const auto gone = Snapshot("127.0.0.1", testenv::FreeLoopbackPort(), "/", 1, {});
  EXPECT_EQ(run.Run(gone), TMessages({{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
}

TEST(ListenerPoll, LadioIndexFindsTheOwnProgramme) {
  testenv::WidgetApp();
  FakeDirectory directory;
  directory.SetIndex(Fixture("list.v2.txt"), FakeDirectory::TCoding::Gzip);
  PollRun run;
  EXPECT_EQ(run.Run(Snapshot("std1.ladio.example", 8000, "/nightwave", 0, directory.Host())),
            TMessages({{0, 0}, {0, 1}, {1, 7}, {2, 120}, {3, 15}, {4, 0}}));
  ASSERT_EQ(run.records.size(), 1);
  EXPECT_EQ(run.records[0].Value("DJ"), QStringLiteral("波乗りDJ"));
  EXPECT_EQ(run.records[0].Value("SURL"), QStringLiteral("http://ladio.example/prog/1"));

  // Deflate works the same; a count that is not a number ends the poll there.
  directory.SetIndex(sjis::Encode("srv=h\nprt=1\nmnt=/m\ncln=5\nclns=x\nmax=9\n"),
                     FakeDirectory::TCoding::Deflate);
  EXPECT_EQ(run.Run(Snapshot("h", 1, "/m", 0, directory.Host())), TMessages({{0, 0}, {0, 1}, {1, 5}}));
}

TEST(ListenerPoll, OfflineAndBusy) {
  testenv::WidgetApp();
  FakeDirectory directory;
  directory.SetIndex(Fixture("list.v2.txt"), FakeDirectory::TCoding::Gzip);
  TListenerPoll poll;
  auto s = Snapshot("std1.ladio.example", 8000, "/nightwave", 0, directory.Host());
  s.Broadcast.Offline = true;
  EXPECT_FALSE(poll.Start(s));
  s.Broadcast.Offline = false;
  EXPECT_TRUE(poll.Start(s));
  EXPECT_FALSE(poll.Start(s));  // one poll at a time
  poll.TerminateAndWait();
  EXPECT_FALSE(poll.Running());
  EXPECT_LE(directory.IndexRequests(), 1);
}

// An Icecast 2 broadcast that the directory does not list: the counts come
// from the server itself.
TEST(ListenerPoll, IcecastOutsideTheDirectory) {
  testenv::WidgetApp();
  IcecastServer server;
  ASSERT_TRUE(server.Start()) << server.Error().toStdString();
  FakeDirectory directory;
  directory.SetIndex(Fixture("list.v2.txt"), FakeDirectory::TCoding::Gzip);
  QProcess source;
  source.start(testenv::FindProgram("ffmpeg"),
               {"-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "sine=f=440:r=44100", "-c:a",
                "libmp3lame", "-b:a", "64k", "-content_type", "audio/mpeg", "-f", "mp3",
                QStringLiteral("icecast://source:%1@127.0.0.1:%2/live")
                    .arg(server.SourcePassword)
                    .arg(server.Port())});
  ASSERT_TRUE(source.waitForStarted());
  ASSERT_TRUE(server.WaitForSource("/live", 10000)) << server.ErrorLog().toStdString();

  PollRun run;
  TListenerMonitor monitor(&run.poll);  // the graph's series, fed by the same polls
  auto s = Snapshot("127.0.0.1", server.Port(), "/live", 0, directory.Host());
  s.Broadcast.Password = server.SourcePassword;
  auto first = std::make_unique<IcecastListener>();
  auto second = std::make_unique<IcecastListener>();
  ASSERT_TRUE(first->Open(server.Port(), "/live"));
  ASSERT_TRUE(second->Open(server.Port(), "/live"));
  // Not listed: indicator off, then current 2, seen 2, peak 2.
  EXPECT_EQ(run.Run(s), TMessages({{0, 0}, {1, 2}, {2, 2}, {3, 2}, {4, 0}}));
  ASSERT_FALSE(monitor.Series(0).isEmpty());
  EXPECT_EQ(monitor.Series(0).last().Y, 2);
  first.reset();
  second.reset();
  // Icecast notices a listener leaving when it next writes to it.
  TMessages after;
  testenv::PumpUntil([&] { return (after = run.Run(s)).value(1).second == 0; }, 15000);
  EXPECT_EQ(after, TMessages({{0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 0}}));
  EXPECT_EQ(monitor.Series(0).last().Y, 0);  // the current series follows them leaving
  EXPECT_EQ(monitor.Series(2).last().Y, 2);
  EXPECT_FALSE(monitor.Listed());

  // A wrong source password: no listener list, the public page still counts.
  s.Broadcast.Password = QStringLiteral("wrong");
  EXPECT_EQ(run.Run(s), TMessages({{0, 0}, {1, 0}, {3, 2}, {4, 0}}));
  source.kill();
  source.waitForFinished();
}

// A server reached over TLS is polled over https: with its certificate
// pinned the counts come; untrusted or another certificate pinned, nothing.
TEST(ListenerPoll, IcecastOverTls) {
  testenv::WidgetApp();
  TestCertificates certificates;
  ASSERT_TRUE(certificates.Make()) << certificates.Error().toStdString();
  IcecastServer server;
  server.TlsCertificate = certificates.SelfSignedPem();
  ASSERT_TRUE(server.Start()) << server.Error().toStdString();
  FakeDirectory directory;
  directory.SetIndex(Fixture("list.v2.txt"), FakeDirectory::TCoding::Gzip);
  IcecastSource source;
  ASSERT_TRUE(source.Open(server.Port(), "/live", server.SourcePassword, "tls"));
  ASSERT_TRUE(server.WaitForSource("/live"));
  ASSERT_TRUE(source.Send(QByteArray(16384, '\0')));
  IcecastListener listener;
  ASSERT_TRUE(listener.Open(server.Port(), "/live"));
  // Icecast's source thread counts a new listener when it next runs, which
  // a slow run (sanitizers) may not have reached yet.
  ASSERT_TRUE(testenv::PumpUntil(
      [&] {
        const auto status = server.SourceStatus("/live");
        return status && status->value("listeners").toInt() == 1 && status->value("listener_peak").toInt() == 1;
      },
      10000));

  const TMessages counted = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 0}};
  const TMessages nothing = {{0, 0}, {4, 0}};
  const struct {
    const char* name;
    QByteArray pin;
    TMessages expected;
  } cases[] = {
      {"pinned", TestCertificates::Fingerprint(certificates.SelfSignedPem()), counted},
      {"untrusted", {}, nothing},
      {"another certificate pinned", TestCertificates::Fingerprint(certificates.OtherSelfSignedPem()), nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PollRun run;
    auto s = Snapshot("127.0.0.1", server.TlsPort(), "/live", 0, directory.Host());
    s.Broadcast.Password = server.SourcePassword;
    s.Broadcast.Tls = true;
    s.Broadcast.PinnedSha256 = c.pin;
    EXPECT_EQ(run.Run(s), c.expected);
  }
}

// Servers whose every answer never ends: each fetch stops at its cap while the
// body arrives, the poll ends with a message per refused reply, and what the
// servers could hand over stays bounded by the caps (plus socket buffers).
TEST(ListenerPoll, EndlessRepliesStopAtTheirCaps) {
  testenv::WidgetApp();
  struct Case {
    const char* name;
    int serverType;
    int failures;      // refused replies: index, listener list and status; or the statistics
    qint64 capsTotal;  // what the caps let through in all
  } cases[] = {
      {"Ladio index, then the Icecast pages", 0, 3, (16 + 8 + 8) << 20},
      {"SHOUTcast statistics", 1, 1, 8 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndlessHttpServer endless;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(endless.Port());
    PollRun run;
    QStringList failures;
    QObject::connect(&run.poll, &TListenerPoll::Failed, [&](const QString& m) { failures << m; });
    TMessages expected = {{0, 0}, {4, 0}};
    if (c.serverType == 1) expected = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
    EXPECT_EQ(run.Run(Snapshot("127.0.0.1", endless.Port(), "/live", c.serverType, host)), expected);
    testenv::PumpUntil([&] { return failures.size() >= c.failures; }, 2000);
    ASSERT_EQ(failures.size(), c.failures);
    for (const QString& m : failures) EXPECT_TRUE(m.contains(QStringLiteral("大きすぎる"))) << m.toStdString();
    EXPECT_LT(endless.BytesSent(), c.capsTotal + c.failures * (16 << 20));
  }
}
