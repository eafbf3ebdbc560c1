// The station interface on a private session bus, used as a script would use
// it (busctl) against the real program running without a window: start, the
// state up to on air, a title set over the bus reaching a real Icecast 2,
// settings read and written, a refused start reported with its reason, stop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "e2e_support.h"
#include "headless_core.h"
#include "support/busctl.h"
#include "support/private_bus.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"

namespace {

using namespace e2e;

// The mount written into settings.ini and checked on the server through SourceStatus and
// WaitForSource.
const QString kMount = QStringLiteral("/live");
// Used both as the bus name and as the interface name, in every busctl call and in the signal
// subscription.
const QString kService = QStringLiteral("org.tavirel.Station");
const QString kPath = QStringLiteral("/org/tavirel/Station");

[[maybe_unused]] QCoreApplication& kApp = CoreApp("test_e2e_station_bus");

// Hears the station's state changes as another program on the bus would.
class StateCatcher : public QObject {
  Q_OBJECT
 public:
  // Filled in arrival order, with one entry per signal in each list, so states[i] and reasons[i]
  // belong together.
  QStringList states;
  QStringList reasons;
 public slots:
  void StateChanged(const QString& state, const QString& reason) {
    states << state;
    reasons << reason;
  }
};

// Each test gets its own private bus, PulseAudio, Icecast and program home, and the real program
// is started against them. The order matters: the bus, audio and server must exist before the
// program reads its settings and registers on the bus.
class StationBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.Running());
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
    ASSERT_TRUE(MakeProgramHome(home.path()));
    QFile f(home.filePath("settings.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The password is stored Base64-encoded, and the port and mount are filled in from the running
    // Icecast.
    f.write(QStringLiteral("[Server]\r\nServer=127.0.0.1\r\nPort=%1\r\nType=0\r\nPassword=%2\r\n"
                           "[Program]\r\nTitle=bus station\r\nMount=%3\r\nCharset=UTF-8\r\n"
                           "[Stream]\r\nUseMP3=1\r\nMP3UseLame=1\r\nMP3UseGogo=0\r\nMP3UseACM=0\r\n"
                           "[MP3Encode]\r\nChannel=1\r\nBitrate=64\r\nSampleRate=44100\r\n"
                           "[ETC]\r\nNotVerCheck=1\r\n")
                .arg(icecast.Port())
                .arg(QString::fromLatin1(icecast.SourcePassword.toUtf8().toBase64()), kMount)
                .toUtf8());
    f.close();

    // With DISPLAY removed and the session bus address pointed at the private bus, the program
    // cannot reach a desktop or the user's real session bus.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    program.setProcessEnvironment(env);
    program.start(testenv::ProgramDir() + "/tavirel", {"--headless", "--home", home.path()});
    ASSERT_TRUE(program.waitForStarted(10000));
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.3));
    // busctl prints the type signature before the value, so the reply for a string reads s
    // "off-air". Once this matches, the service is registered and answering.
    ASSERT_TRUE(PumpUntil([&] { return Property("State").out == "s \"off-air\""; }, 15000))
        << program.readAllStandardError().toStdString();

    // Opened only after the service answers, under the name "watcher" so TearDown can drop it by
    // that name.
    connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.Address(), "watcher"));
    // Subscribes by sender, path, interface and signal name; the SLOT signature must match the
    // slot's parameters.
    ASSERT_TRUE(connection->connect(kService, kPath, kService, "StateChanged", &catcher,
                                    SLOT(StateChanged(QString, QString))));
  }
  // SIGTERM gives the program 15 seconds to stop cleanly, and SIGKILL follows only if it is still
  // running.
  void TearDown() override {
    connection.reset();
    QDBusConnection::disconnectFromBus("watcher");
    if (program.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(15000)) ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    program.waitForFinished(5000);
  }

  testenv::BusctlResult Busctl(const QStringList& args) { return testenv::Busctl(bus.Address(), args); }
  testenv::BusctlResult Call(const QString& method, const QStringList& args = {}) {
    // Example: Call("Get", {"s", "Server/Port"}) runs busctl call <service> <path> <interface> Get
    // s Server/Port.
    return Busctl(QStringList{"call", kService, kPath, kService, method} + args);
  }
  testenv::BusctlResult Property(const QString& name) {
    return Busctl({"get-property", kService, kPath, kService, name});
  }
  QString ServerTitle() const {
    const auto status = icecast.SourceStatus(kMount);
    // Empty while no source is on the mount.
    return status ? status->value("title").toString() : QString();
  }

  PrivateBus bus;
  PulseDaemon pulse;
  IcecastServer icecast;
  QTemporaryDir home;
  QProcess program;
  StateCatcher catcher;
  std::unique_ptr<QDBusConnection> connection;
};

}  // namespace

TEST_F(StationBus, StartTitleSettingsAndStopFromAScript) {
  ASSERT_EQ(Call("Start").exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return Property("State").out == "s \"on-air\""; }, 20000))
      << Property("State").out.toStdString() << " " << Property("Reason").out.toStdString();
  EXPECT_TRUE(icecast.WaitForSource(kMount, 5000));
  ASSERT_GE(catcher.states.size(), 2);
  // Only the last two states are compared, because earlier entries may come from before the start.
  EXPECT_EQ(catcher.states.mid(catcher.states.size() - 2), QStringList({"connecting", "on-air"}));

  // A title set over the bus is what listeners see, line breaks and all made one line.
  const auto set = Call("SetTitle", {"s", "夜の歌\n山田"});
  EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
  EXPECT_TRUE(PumpUntil([&] { return ServerTitle() == QStringLiteral("夜の歌 山田"); }, 10000))
      << ServerTitle().toStdString();
  EXPECT_EQ(Property("Title").out, "s \"夜の歌 山田\"");
  EXPECT_EQ(Call("Get", {"s", "Meta/Source"}).out, "v i 4") << "the title is the user's now";

  // Counters while on air.
  ASSERT_TRUE(PumpUntil([&] { return Property("OnAirSeconds").out != "x 0"; }, 5000));
  // mid(2) drops the "x " type prefix so the 64-bit count parses.
  EXPECT_TRUE(PumpUntil([&] { return Property("BytesSent").out.mid(2).toLongLong() > 1000; }, 5000))
      << Property("BytesSent").out.toStdString();

  // Settings: typed, checked, secrets unreadable.
  EXPECT_EQ(Call("Get", {"s", "Server/Port"}).out, QStringLiteral("v i %1").arg(icecast.Port()));
  // Reading a secret must fail, and its value must not show up in the output.
  const auto secret = Call("Get", {"s", "Server/Password"});
  EXPECT_NE(secret.exitCode, 0);
  EXPECT_FALSE(secret.out.contains(icecast.SourcePassword));
  // The signature sv takes a key and a variant. A string variant "maybe" is refused, which shows
  // that values are checked.
  EXPECT_NE(Call("Set", {"sv", "Program/Public", "s", "maybe"}).exitCode, 0);
  EXPECT_EQ(Call("Set", {"sv", "LiveSettings/Mute", "b", "true"}).out, "b true");
  EXPECT_EQ(Call("Get", {"s", "LiveSettings/Mute"}).out, "v b true");
  EXPECT_NE(Call("Get", {"s", "No/Such"}).exitCode, 0);

  ASSERT_EQ(Call("Stop").exitCode, 0);
  EXPECT_TRUE(PumpUntil([&] { return Property("State").out == "s \"off-air\""; }, 10000));
  EXPECT_TRUE(PumpUntil([&] { return !icecast.SourceStatus(kMount).has_value(); }, 10000));
}

TEST_F(StationBus, ARefusedStartIsReportedWithItsReason) {
  // A port where nothing listens: the start fails, and says why.
  const quint16 closed = testenv::FreeLoopbackPort();
  // Set before Start, so the start uses the closed port.
  ASSERT_EQ(Call("Set", {"sv", "Server/Port", "i", QString::number(closed)}).out, "b true");
  ASSERT_EQ(Call("Start").exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return Property("State").out == "s \"failed\""; }, 20000))
      << Property("State").out.toStdString();
  const QString reason = Property("Reason").out;
  // An empty reason prints as s "" (4 characters), so anything longer means a reason was given.
  EXPECT_GT(reason.size(), 4) << reason.toStdString();
  EXPECT_EQ(catcher.states.last(), "failed");
}

#include "station_bus_test.moc"
