/*
 * Tests the update check: parsing the Shift JIS version file, comparing version texts, building
 * the new-version text, and TUpdateChecker's fetch over HTTP, which ends with a Found or a Failed
 * signal. A local cpp-httplib server serves a good file and a malformed one. An endless server
 * exercises the size cap, and a free loopback port gives a refused connection.
 */
#include "app/update_check.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <thread>

#include "platform/sjis_text.h"
#include "support/endless_http_server.h"
#include "support/test_env.h"

namespace {

TEST(UpdateCheck, VersionFileAndComparison) {
  // The line starting with ; is skipped, and the backslash-n in MSG becomes a real newline.
  const TVersionFile f = ParseVersionFile(
      sjis::Encode(QStringLiteral("; comment\r\nVersion=1.31\r\nMSG=新機能を追加しました。\\n不具合を修正しました。\r\n")));
  EXPECT_EQ(f.version, "1.31");
  EXPECT_EQ(f.message, QStringLiteral("新機能を追加しました。\n不具合を修正しました。"));

  struct Case {
    const char *server, *own;
    TUpdateVerdict verdict;
  } cases[] = {
      {"1.31", "1.30", TUpdateVerdict::Newer},    {"1.30", "1.30", TUpdateVerdict::NotNewer},
      {"1.29", "1.30", TUpdateVerdict::NotNewer}, {"1.30", "1.30b1", TUpdateVerdict::Newer},  // beta counts as 0
      {"abc", "1.30", TUpdateVerdict::NotNewer},  {"", "", TUpdateVerdict::NotNewer},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareVersions(c.server, c.own), c.verdict) << c.server << " vs " << c.own;
  // In this build the program's own version text is a beta.
  EXPECT_TRUE(IsBetaVersion(kProgramVersionText));
  EXPECT_FALSE(IsBetaVersion("1.30"));
}

TEST(UpdateCheck, NewVersionTextWithoutMessageTable) {
  const auto none = [](const QString&) { return QString(); };
  // With a message table that returns empty strings, the text is only the newlines around the
  // version and the message.
  EXPECT_EQ(NewVersionText(none, {"1.31", "m"}), QStringLiteral("\n1.31\n\nm\n\n"));
}

// A local stand-in for the update server.
class FakeUpdateServer {
 public:
  // Binds to any free loopback port, listens on its own thread, and waits until the server is
  // running so no request arrives too early.
  FakeUpdateServer() {
    FServer.Get("/version.txt", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(sjis::Encode(QStringLiteral("Version=2.00\r\nMSG=お知らせ\r\n")).toStdString(), "text/plain");
    });
    FServer.Get("/garbage.txt", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>not a version file</html>", "text/html");
    });
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop makes the listen call return, so the thread can be joined.
  ~FakeUpdateServer() {
    FServer.stop();
    FThread.join();
  }
  QUrl Url(const char* path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path)); }

 private:
  httplib::Server FServer;
  int FPort = 0;
  std::thread FThread;
};

TEST(UpdateCheck, FetchesFromTheServerAndFailsQuietly) {
  int argc = 0;
  // The checker's signals and network replies need an application object for the event loops
  // below.
  QCoreApplication app(argc, nullptr);
  FakeUpdateServer server;
  EndlessHttpServer endless;
  struct Case {
    QUrl url;
    bool found;
    QString reason;  // part of the failure's reason
  } cases[] = {
      {server.Url("/version.txt"), true, {}},
      {server.Url("/missing.txt"), false, "404"},
      {server.Url("/garbage.txt"), false, QStringLiteral("形式")},
      {QUrl(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(endless.Port())), false,
       QStringLiteral("大きすぎる")},
      {QUrl(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(testenv::FreeLoopbackPort())), false,
       QStringLiteral("接続を断られました")},
  };
  for (const Case& c : cases) {
    TUpdateChecker checker;
    QList<TVersionFile> found;
    int failed = 0;
    QString reason;
    QObject::connect(&checker, &TUpdateChecker::Found, [&](const TVersionFile& f) { found << f; });
    QObject::connect(&checker, &TUpdateChecker::Failed, [&](const QString& why) {
      ++failed;
      reason = why;
    });
    checker.Start(c.url);
    EXPECT_TRUE(checker.Running());
    QEventLoop loop;
    QObject::connect(&checker, &TUpdateChecker::Found, &loop, &QEventLoop::quit);
    QObject::connect(&checker, &TUpdateChecker::Failed, &loop, &QEventLoop::quit);
    // A 20000 ms cap, so a checker that never signals cannot hang the test.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(found.size(), c.found ? 1 : 0) << qPrintable(c.url.toString());
    EXPECT_EQ(failed, c.found ? 0 : 1) << qPrintable(c.url.toString());
    // Once either signal has fired, Running is false.
    EXPECT_FALSE(checker.Running());
    EXPECT_TRUE(reason.contains(c.reason, Qt::CaseInsensitive)) << qPrintable(reason);
    if (c.found) {
      EXPECT_EQ(found.first().version, "2.00");
      EXPECT_EQ(found.first().message, QStringLiteral("お知らせ"));
    }
  }
  // The endless reply was cut at the cap: the server could hand over little more.
  EXPECT_LT(endless.BytesSent(), TUpdateChecker::kMaxVersionFile + (16 << 20));
}

}  // namespace
