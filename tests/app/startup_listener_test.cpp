/*
 * Tests two process-level helpers, each under its own QCoreApplication. TStartupListener binds a
 * loopback port and reads and discards what a client sends while it is active. A second bind of
 * the same port fails, and Deactivate drops the client and stops new connections.
 * TTerminationSignals turns SIGTERM and SIGINT raised in the process into Requested signals,
 * delivered on the event loop in the order they were raised.
 */
#include "app/startup_listener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpSocket>
#include <QDeadlineTimer>
#include <functional>
#include <csignal>

#include "app/termination_signals.h"
#include "support/event_pump.h"
#include "support/test_env.h"

namespace {

TEST(StartupListener, SwallowsDataUntilDeactivated) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  const quint16 port = testenv::FreeLoopbackPort();
  TStartupListener listener(port);
  ASSERT_TRUE(listener.Activate());
  EXPECT_EQ(listener.Port(), port);

  QTcpSocket client;
  client.connectToHost(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(client.waitForConnected(5000));
  client.write(QByteArray(100000, 'x'));
  // The write only drains if the listener keeps reading, so an empty write buffer shows the data
  // is being consumed.
  EXPECT_TRUE(testenv::PumpUntil([&] { client.waitForBytesWritten(10); return client.bytesToWrite() == 0; }));

  // A second listener on the same port fails without harm.
  TStartupListener busy(port);
  EXPECT_FALSE(busy.Activate());

  listener.Deactivate();
  EXPECT_FALSE(listener.Active());
  // waitForReadyRead gives the client the chance to see the peer close, which moves it to
  // UnconnectedState.
  EXPECT_TRUE(testenv::PumpUntil([&] { client.waitForReadyRead(10); return client.state() == QAbstractSocket::UnconnectedState; }));
  QTcpSocket late;
  late.connectToHost(QStringLiteral("127.0.0.1"), port);
  // Refused once deactivated: the port is no longer listening.
  EXPECT_FALSE(late.waitForConnected(2000));
}

TEST(TerminationSignals, DeliveredOnTheEventLoop) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  TTerminationSignals termination;
  QList<int> got;
  QObject::connect(&termination, &TTerminationSignals::Requested, [&](int n) { got << n; });
  ::raise(SIGTERM);
  ::raise(SIGINT);
  // Raising only queues the signals; they reach the slot once the event loop is pumped.
  EXPECT_TRUE(testenv::PumpUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got, QList<int>({SIGTERM, SIGINT}));
}

}  // namespace
