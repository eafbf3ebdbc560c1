#include "net/meta_updater.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "support/raw_http_listener.h"

namespace {

using testenv::RawHttpListener;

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
    RawHttpListener server;
    TMetaUpdater updater;
    const TMetaUpdateSnapshot s = OnAir(server.Port(), type);
    ASSERT_TRUE(updater.Send(s));
    const auto got = server.Request(5000);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, TMetaUpdateRequest::HttpRequest(s).toStdString());
    EXPECT_NE(got->find(type == 0 ? "&song=A%26B+%81%7b+C HTTP/1.0" : "&song=A%26B%20%81%7b%20C HTTP/1.0"),
              std::string::npos);
    updater.TerminateAndWait();
  }
}

TEST(MetaUpdater, NothingGoesOutOffAirOrInOfflineMode) {
  RawHttpListener server;
  TMetaUpdater updater;
  TMetaUpdateSnapshot offAir = OnAir(server.Port(), 0);
  offAir.connected = false;
  TMetaUpdateSnapshot offline = OnAir(server.Port(), 0);
  offline.offline = true;
  EXPECT_FALSE(updater.Send(offAir));
  EXPECT_FALSE(updater.Send(offline));
  EXPECT_FALSE(server.Request(1000).has_value());
}

TEST(MetaUpdater, ARequestWhileOneRunsIsDroppedAndStopDoesNotHang) {
  RawHttpListener slow(60000);  // accepts, then never answers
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
    RawHttpListener gone;
    closedPort = gone.Port();
  }  // nothing listens there any more
  TMetaUpdater updater;
  std::promise<QByteArray> done;
  updater.SetOnFinished([&](const QByteArray& sent) { done.set_value(sent); });
  ASSERT_TRUE(updater.Send(OnAir(closedPort, 0)));
  EXPECT_TRUE(done.get_future().get().isEmpty());
  while (updater.Running()) usleep(1000);
  updater.SetOnFinished({});
  RawHttpListener server;
  EXPECT_TRUE(updater.Send(OnAir(server.Port(), 0)));
  EXPECT_TRUE(server.Request(5000).has_value());
}
