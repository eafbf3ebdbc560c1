#include "net/meta_updater.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace {

// A loopback listener that records the first request it gets. With `holdMs`
// it keeps the connection open that long before answering.
class RawListener {
 public:
  explicit RawListener(int holdMs = 0) {
    FFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(FFd, 4);
    socklen_t len = sizeof a;
    getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FResult = std::async(std::launch::async, [this, holdMs] { return Serve(holdMs); });
  }
  ~RawListener() {
    FStop = true;
    if (!FStarted) {
      FStarted = true;
      FGo.set_value();
    }
    if (FResult.valid()) FResult.wait();
    close(FFd);
  }
  int Port() const { return FPort; }
  // The request, or nothing when no connection came within `waitMs`.
  std::optional<std::string> Request(int waitMs) {
    FWaitMs = waitMs;
    FStarted = true;
    FGo.set_value();
    return FResult.get();
  }

 private:
  std::optional<std::string> Serve(int holdMs) {
    FGo.get_future().wait();
    pollfd p{FFd, POLLIN, 0};
    if (poll(&p, 1, FWaitMs) <= 0) return std::nullopt;
    const int c = accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
    std::string got;
    char buf[4096];
    while (got.find("\r\n\r\n") == std::string::npos) {
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, 3000) <= 0) break;
      const ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, n);
    }
    for (int waited = 0; waited < holdMs && !FStop; waited += 10) usleep(10000);
    const char reply[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK";
    send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
    close(c);
    return got;
  }
  int FFd = -1;
  int FPort = 0;
  int FWaitMs = 0;
  std::atomic<bool> FStop{false};
  bool FStarted = false;
  std::promise<void> FGo;
  std::future<std::optional<std::string>> FResult;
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
    RawListener server;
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
  RawListener server;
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
  RawListener slow(60000);  // accepts, then never answers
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
    RawListener gone;
    closedPort = gone.Port();
  }  // nothing listens there any more
  TMetaUpdater updater;
  std::promise<QByteArray> done;
  updater.SetOnFinished([&](const QByteArray& sent) { done.set_value(sent); });
  ASSERT_TRUE(updater.Send(OnAir(closedPort, 0)));
  EXPECT_TRUE(done.get_future().get().isEmpty());
  while (updater.Running()) usleep(1000);
  updater.SetOnFinished({});
  RawListener server;
  EXPECT_TRUE(updater.Send(OnAir(server.Port(), 0)));
  EXPECT_TRUE(server.Request(5000).has_value());
}
