#include "net/title_service.h"

#include <gtest/gtest.h>

#include "net/meta_updater.h"
#include "support/event_pump.h"
#include "support/raw_listener.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace {

// A title server that answers each connection with the next reply (the last one repeats).
struct TitleServer : RawListener {
  explicit TitleServer(QList<QByteArray> replies) {
    HttpReplies = std::move(replies);
    Start();
  }
};

}  // namespace

// A server that keeps refusing the title updates (here the 400 Icecast gives
// for a mount it does not have) is told once, not for every song; after an
// update got through, a new refusal is told again.
TEST(TitleService, ARefusedUpdateIsToldOnce) {
  testenv::WidgetApp();
  const QByteArray missing = "HTTP/1.0 400 Bad Request\r\n\r\nmetadata on non-existent source";
  QList<QByteArray> replies(5, missing);  // the first update and its retries
  replies += QList<QByteArray>(5, missing);
  replies += RawListener::HttpOk();
  replies += QByteArray("HTTP/1.0 403 Forbidden\r\n\r\n");
  replies += RawListener::HttpOk();
  // Liquidsoap's harbor on an Ogg stream: no title updates at all.
  replies += QByteArray("HTTP/1.1 405 Method Not Allowed\r\n\r\nSource format does not support ICY metadata update");
  TitleServer server(replies);
  TTitleService titles;
  titles.ReadConnection = [&] {
    TMetaUpdateSnapshot s;
    s.connected = true;
    s.server = QStringLiteral("127.0.0.1");
    s.port = server.Port();
    s.password = QStringLiteral("hackme");
    s.mount = QStringLiteral("/live");
    return s;
  };
  QStringList problems;
  QObject::connect(&titles, &TTitleService::Problem, [&](const QString& m) { problems << m; });
  const auto sendAndWait = [&](const QString& title, int connections) {
    titles.SetTitle(title);
    titles.SendMeta();
    ASSERT_TRUE(testenv::PumpUntil([&] { return server.Connections() >= connections && !titles.Updater()->Running(); },
                                   15000));
    testenv::PumpFor(100);  // the answer's report is queued to this thread
  };
  sendAndWait(QStringLiteral("first"), 5);
  ASSERT_EQ(problems.size(), 1);
  const QString message = problems[0];
  EXPECT_TRUE(message.contains(QStringLiteral("HTTP 400"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("「マウント」"))) << message.toStdString();
  sendAndWait(QStringLiteral("second"), 10);
  EXPECT_EQ(problems.size(), 1) << "told once";
  sendAndWait(QStringLiteral("third"), 11);
  EXPECT_EQ(problems.size(), 1);
  sendAndWait(QStringLiteral("fourth"), 12);
  ASSERT_EQ(problems.size(), 2);
  EXPECT_TRUE(problems[1].contains(QStringLiteral("HTTP 403")));
  sendAndWait(QStringLiteral("fifth"), 13);
  sendAndWait(QStringLiteral("sixth"), 14);
  ASSERT_EQ(problems.size(), 3);
  EXPECT_TRUE(problems[2].contains(QStringLiteral("HTTP 405"))) << problems[2].toStdString();
  EXPECT_FALSE(problems[2].contains(QStringLiteral("「マウント」"))) << "the mount is not what is wrong";
}
