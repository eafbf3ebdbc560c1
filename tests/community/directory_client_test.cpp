/*
 * Checks the directory client over HTTP against a fake directory and a server whose answers never
 * end. Every fetch runs through `OnWorker` on a separate thread while the test thread waits for
 * its result. The tests cover the index under each transfer coding, the relay list and the choices
 * built from it, failures that must give an empty result, and the size caps on received and
 * inflated data, which must also leave a reason in `LastError()`.
 */
#include "community/directory_client.h"

#include <gtest/gtest.h>

#include <QFile>
#include <future>

#include "community/fake_directory.h"
#include "community/relay_list.h"
#include "support/endless_http_server.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace {

QByteArray Fixture(const char* name) {
  QFile f(QStringLiteral(TAVIREL_SOURCE_DIR "/tests/community/data/%1").arg(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fetches run on a worker thread, as in the program.
template <typename F>
auto OnWorker(F f) {
  // Waits at once on the future, so each call blocks the test until the worker thread returns its
  // value.
  return std::async(std::launch::async, f).get();
}

}  // namespace

TEST(DirectoryClient, FetchesTheIndexUnderEachCoding) {
  testenv::WidgetApp();
  FakeDirectory server;
  const TDirectoryClient client(server.Host());
  using C = FakeDirectory::TCoding;
  // Every coding must decode to the same three entries, and the header text must be read
  // correctly.
  for (C coding : {C::Gzip, C::Deflate, C::RawDeflate, C::None}) {
    server.SetIndex(Fixture("list.v2.txt"), coding);
    const auto index = OnWorker([&] { return client.FetchIndex(); });
    ASSERT_TRUE(index.has_value()) << static_cast<int>(coding);
    ASSERT_EQ(index->size(), 3);
    EXPECT_EQ((*index)[0].Value("NAM"), QStringLiteral("夜の波 ～ ゆったりラジオ"));
  }
  // The request asks for both codings.
  const std::string accepted = server.LastAcceptEncoding();
  EXPECT_NE(accepted.find("deflate"), std::string::npos);
  EXPECT_NE(accepted.find("gzip"), std::string::npos);
}

TEST(DirectoryClient, RelayListOverHttp) {
  testenv::WidgetApp();
  FakeDirectory server;
  server.SetRelayList(Fixture("server.dat"));
  const auto relays = OnWorker([&] { return TDirectoryClient(server.Host()).FetchRelays(); });
  ASSERT_TRUE(relays.has_value());
  // The fetched list must equal a direct parse of the same bytes, so the HTTP path changes nothing
  // in the content.
  EXPECT_EQ(*relays, relay_list::Parse(Fixture("server.dat")));
  EXPECT_EQ(relays->size(), 7);
  const auto choices = OnWorker([&] { return TDirectoryClient(server.Host()).FetchWizardChoices(); });
  ASSERT_TRUE(choices.has_value());
  ASSERT_EQ(choices->size(), 5);
  EXPECT_EQ(choices->first().Text, QStringLiteral("std3.ladio.example:8020 [Jam:4]"));
}

TEST(DirectoryClient, FailuresGiveNothing) {
  testenv::WidgetApp();
  FakeDirectory server;
  // A body that claims a coding but does not decode must give no index.
  server.SetIndex(Fixture("list.v2.txt"), FakeDirectory::TCoding::Broken);
  EXPECT_FALSE(OnWorker([&] { return TDirectoryClient(server.Host()).FetchIndex(); }).has_value());
  for (int status : {404, 500}) {
    server.SetStatus(status);
    EXPECT_FALSE(OnWorker([&] { return TDirectoryClient(server.Host()).FetchIndex(); }).has_value());
    EXPECT_FALSE(OnWorker([&] { return TDirectoryClient(server.Host()).FetchRelays(); }).has_value());
  }
  const QString nobody = QStringLiteral("127.0.0.1:%1").arg(testenv::FreeLoopbackPort());
  EXPECT_FALSE(OnWorker([&] { return TDirectoryClient(nobody).FetchRelays(); }).has_value());
  // An empty host must fail as well rather than send a request.
  EXPECT_FALSE(OnWorker([&] { return TDirectoryClient(QString()).FetchRelays(); }).has_value());
  // Cancelled before it started: no request outcome is waited for.
  std::atomic<bool> cancel{true};
  server.SetStatus(200);
  EXPECT_FALSE(OnWorker([&] { return TDirectoryClient(server.Host()).FetchIndex(&cancel); }).has_value());
}

// A directory whose answers never end, and an index that inflates without
// end: each fetch stops at its cap while the bytes arrive (or are inflated)
// and says why, so that the monitor can tell the user.
TEST(DirectoryClient, EndlessAndInflatingRepliesStopAtTheirCaps) {
  testenv::WidgetApp();
  EndlessHttpServer endless;
  const QString host = QStringLiteral("127.0.0.1:%1").arg(endless.Port());
  // Runs one relay list fetch and one index fetch against the endless server, each with its own
  // client.
  for (bool index : {false, true}) {
    SCOPED_TRACE(index ? "index" : "relay list");
    TDirectoryClient client(host);
    const bool got = OnWorker([&] { return index ? client.FetchIndex().has_value() : client.FetchRelays().has_value(); });
    EXPECT_FALSE(got);
    EXPECT_TRUE(client.LastError().contains(QStringLiteral("大きすぎる"))) << client.LastError().toStdString();
  }
  // Both fetches together may send at most the two caps plus 16 << 20, that is 16777216 bytes, of
  // slack per fetch, which shows that reading stops near the cap.
  EXPECT_LT(endless.BytesSent(),
            TDirectoryClient::kMaxIndex + TDirectoryClient::kMaxRelayList + 2 * (16 << 20));

  FakeDirectory server;
  // 96 << 20 bytes of one repeated letter compress very well, so the cap on inflated size must
  // trip, not the cap on received bytes.
  server.SetIndex(QByteArray(96 << 20, 'a'), FakeDirectory::TCoding::Gzip);  // about 100 KiB on the wire
  TDirectoryClient client(server.Host());
  EXPECT_FALSE(OnWorker([&] { return client.FetchIndex().has_value(); }));
  EXPECT_TRUE(client.LastError().contains(QStringLiteral("展開できません"))) << client.LastError().toStdString();
}
