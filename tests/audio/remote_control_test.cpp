// The internal player driven from other programs over a private D-Bus, with
// busctl as the other program: every remote-control command and its result,
// malformed arguments, the end-of-file notification, and the MPRIS player's
// metadata, status and transport.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cstring>
#include <atomic>
#include <chrono>
#include <thread>

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/chain_controls.h"
#include "audio/engine/mixer.h"
#include "audio/internal_player.h"
#include "audio/mpris_service.h"
#include "audio/remote_commands.h"
#include "audio/remote_control_service.h"
#include "support/event_pump.h"
#include "support/private_bus.h"
#include "support/test_env.h"
#include "tone_files.h"

namespace {

// QCoreApplication keeps references to argc and argv, so they are namespace-scope objects that
// outlive the application built from them.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};
// One application object for the whole test binary, created at static initialisation. D-Bus
// connections, QProcess and the event pumping below need it to exist before any test runs.
QCoreApplication app(argc, argv);

// Receives the receiver's signal as another program on the bus would.
class SignalCatcher : public QObject {
  Q_OBJECT
 public:
  // Handles from each SongEnd signal in arrival order, so a repeated signal would show up as a
  // second entry.
  std::vector<uint> handles;
 public slots:
  void SongEnd(uint handle) { handles.push_back(handle); }
};

struct BusctlResult {
  // Stays −1 until Busctl fills in busctl's exit code.
  int exitCode = -1;
  QString out, err;
};

class RemoteControlTest : public ::testing::Test {
 protected:
  // Each test gets its own private bus. The connection is named "player" so TearDown can drop it
  // by that name, and a failed start ends the test before any service registers.
  void SetUp() override {
    ASSERT_TRUE(bus.Running());
    connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.Address(), "player"));
    ASSERT_TRUE(connection->isConnected());
  }
  void TearDown() override { QDBusConnection::disconnectFromBus("player"); }

  // busctl as another program would use it; the event loop runs meanwhile
  // so that our side can answer.
  BusctlResult Busctl(const QStringList& args) {
    QProcess p;
    p.start(testenv::FindProgram("busctl"), QStringList{"--address=" + bus.Address()} + args);
    // The service answers on this thread, so the event loop must run while busctl waits; a plain
    // blocking wait would leave busctl without a reply. The pump gives up after 10,000 ms.
    testenv::PumpUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
    // Output and error are read as UTF-8 and trimmed, so a reply compares as one line such as "x
    // 1".
    p.waitForFinished(1000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
  }
  // Calls CopyData with the signature uay: the command as a uint32, then the byte array. busctl
  // takes the array as its length followed by each byte in decimal, so an empty array is just 0.
  BusctlResult Command(uint32_t command, const QByteArray& data = {}) {
    QStringList args{"call",
                     TRemoteControlService::kService,
                     TRemoteControlService::kPath,
                     TRemoteControlService::kService,
                     "CopyData",
                     "uay",
                     QString::number(command),
                     QString::number(data.size())};
    // The uint8_t cast keeps bytes above 127 from printing as negative numbers.
    for (char c : data) args << QString::number(uint8_t(c));
    return Busctl(args);
  }
  // Always little-endian, whatever the host order: −6 becomes FA FF FF FF and 88200 becomes 88 58
  // 01 00.
  static QByteArray Int32(int32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(uint32_t(v) >> (8 * i));
    return b;
  }
  // UTF-16 code units, low byte first, ending in a two-byte zero terminator: "a" becomes 61 00 00
  // 00.
  static QByteArray Utf16Path(const QString& path) {
    QByteArray b;
    for (QChar c : path) b.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return b.append(2, '\0');
  }
  QTemporaryDir dir;
  PrivateBus bus;
  std::unique_ptr<QDBusConnection> connection;
  TMixer mixer;
  TChainControls controls;
  // Declared after mixer and controls, which it is built from, so both are constructed before it
  // and destroyed after it.
  TInternalPlayer player{mixer, controls};
};

}  // namespace

TEST_F(RemoteControlTest, EveryCommandAnswersOverDBus) {
  TRemoteCommands commands(player);
  TRemoteControlService service(commands, *connection);
  ASSERT_TRUE(service.Register()) << service.Error().toStdString();
  // A non-ASCII file name checks that the UTF-16 path survives the trip.
  const QString song = dir.filePath("曲.wav");
  ASSERT_TRUE(tonefiles::Make(song, 440, 2.0));
  double oneSecond = 1.0;
  // The bit pattern of 1.0 as an int64, because the bytes-to-seconds reply carries the double's
  // bits in an x (int64) value.
  int64_t oneSecondBits = 0;
  std::memcpy(&oneSecondBits, &oneSecond, 8);

  // The 2.0 s tone is 352,800 bytes at 44,100 frames of 4 bytes, so 88,200 is half a second and
  // 176,400 one second. Set volume −6 shows up as IntlPreScrollBar 6, and an unknown command still
  // answers 1. The cases run in order on one player, so each depends on the ones before it.
  struct Case {
    const char* what;
    uint32_t command;
    QByteArray data;
    QString reply;
    std::function<bool()> after;
  } cases[] = {
      {"open", 10, Utf16Path(song), "x 1",
       [&] { return player.StreamPath() == song && !player.IsPlaying(); }},
      {"length", 70, {}, "x 352800", nullptr},
      {"play", 20, {}, "x 1", [&] { return player.IsPlaying() && mixer.ChannelCount() == 1; }},
      {"playing", 120, {}, "x 1", nullptr},
      {"set position", 60, Int32(88200), "x 1", [&] { return player.GetPosition() == 88200; }},
      {"position", 50, {}, "x 88200", nullptr},
      {"bytes to seconds", 80, Int32(176400), "x " + QString::number(oneSecondBits), nullptr},
      {"set volume", 100, Int32(-6), "x 1", [&] { return controls.IntlPreScrollBar.load() == 6; }},
      {"volume", 90, {}, "x -6", nullptr},
      {"stop", 30, {}, "x 1", [&] { return !player.IsPlaying() && mixer.ChannelCount() == 0; }},
      {"not playing", 120, {}, "x 0", nullptr},
      {"rewind", 40, {}, "x 1", [&] { return player.GetPosition() == 0; }},
      {"callback", 110, Int32(77), "x 1", [&] { return commands.CallBackHandle() == 77; }},
      {"file length", 130, Utf16Path(song), "x 2", nullptr},
      {"unknown command", 999, {}, "x 1", nullptr},
  };
  for (const Case& c : cases) {
    const auto r = Command(c.command, c.data);
    EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err.toStdString();
    EXPECT_EQ(r.out, c.reply) << c.what;
    if (c.after) {
      EXPECT_TRUE(c.after()) << c.what;
    }
  }

  // Malformed data gets an error and changes nothing.
  for (const auto& [command, data] : std::vector<std::pair<uint32_t, QByteArray>>{
           {60, QByteArray(2, '\1')}, {100, {}}, {10, QByteArray("a\0b", 3)}}) {
    // The malformed cases are 2 bytes where a 4-byte int is needed, an empty volume, and a 3-byte
    // path with a zero inside, which is not whole UTF-16 units.
    const auto r = Command(command, data);
    EXPECT_NE(r.exitCode, 0) << command;
    EXPECT_TRUE(r.err.contains("argument")) << r.err.toStdString();
  }
  // Position 0 comes from the rewind and −6 from set volume: the failed calls left both as they
  // were.
  EXPECT_EQ(player.GetPosition(), 0);
  EXPECT_EQ(player.GetVolume(), -6);
  EXPECT_EQ(player.StreamPath(), song);

  // The end of the file goes to the registered callback as a signal, once.
  SignalCatcher catcher;
  // A second connection stands for another program listening for the signal. It is dropped by name
  // at the end.
  QDBusConnection watcher = QDBusConnection::connectToBus(bus.Address(), "watcher");
  ASSERT_TRUE(watcher.connect(TRemoteControlService::kService, TRemoteControlService::kPath,
                              TRemoteControlService::kService, "SongEnd", &catcher, SLOT(SongEnd(uint))));
  // Handle 77 was registered by the callback command. The second Tick must not send SongEnd again,
  // and the 200 ms pump lets the signal reach the watcher.
  Command(60, Int32(352800));  // to the end, stopped: the tick sees it
  player.Tick();
  player.Tick();
  testenv::PumpFor(200);
  EXPECT_EQ(catcher.handles, std::vector<uint>({77}));
  QDBusConnection::disconnectFromBus("watcher");
}

TEST_F(RemoteControlTest, MprisMetadataAndTransportThroughBusctl) {
  TMprisService mpris(player, *connection);
  ASSERT_TRUE(mpris.Register()) << mpris.Error().toStdString();
  const QStringList songs{dir.filePath("a.mp3"), dir.filePath("b.ogg")};
  // Non-ASCII tags check that metadata strings keep their characters over D-Bus.
  ASSERT_TRUE(tonefiles::Make(songs[0], 440, 2.0, 44100, 2, {"title=夜の歌", "artist=歌手", "album=盤"}));
  ASSERT_TRUE(tonefiles::Make(songs[1], 660, 2.0, 44100, 2, {"title=Second"}));
  for (const QString& s : songs) player.RegisterFile(s);
  auto get = [&](const char* property) {
    return Busctl({"get-property", TMprisService::kService, TMprisService::kPath,
                   "org.mpris.MediaPlayer2.Player", property})
        .out;
  };
  auto call = [&](const char* method) {
    return Busctl({"call", TMprisService::kService, TMprisService::kPath, "org.mpris.MediaPlayer2.Player",
                   method})
        .exitCode;
  };

  // The root interface's Identity property; busctl prints a string as s followed by the quoted
  // text.
  EXPECT_EQ(Busctl({"get-property", TMprisService::kService, TMprisService::kPath, "org.mpris.MediaPlayer2",
                    "Identity"})
                .out,
            "s \"Tavirel\"");
  EXPECT_EQ(get("PlaybackStatus"), "s \"Stopped\"");
  EXPECT_EQ(call("Play"), 0);  // nothing open: the playlist starts
  EXPECT_EQ(get("PlaybackStatus"), "s \"Playing\"");
  EXPECT_EQ(player.StreamPath(), songs[0]);
  // Read as JSON: busctl's plain output escapes the Japanese bytes.
  auto metadata = [&] {
    const auto r = Busctl({"--json=short", "get-property", TMprisService::kService, TMprisService::kPath,
                           "org.mpris.MediaPlayer2.Player", "Metadata"});
    // --json=short wraps the value as {type, data}. Its data is the metadata dictionary, whose
    // entries are again {type, data}.
    return QJsonDocument::fromJson(r.out.toUtf8()).object().value("data").toObject();
  };
  const QJsonObject meta = metadata();
  EXPECT_EQ(meta.value("xesam:title").toObject().value("data").toString(), QStringLiteral("夜の歌"));
  EXPECT_EQ(meta.value("xesam:artist").toObject().value("data").toArray().first().toString(),
            QStringLiteral("歌手"));
  EXPECT_EQ(meta.value("xesam:album").toObject().value("data").toString(), QStringLiteral("盤"));
  // mpris:length is in microseconds, so 2 s is 2e6, with 60 ms either way allowed.
  EXPECT_NEAR(meta.value("mpris:length").toObject().value("data").toDouble(), 2e6, 0.06e6);
  // The track id has the D-Bus type o, an object path.
  EXPECT_EQ(meta.value("mpris:trackid").toObject().value("type").toString(), "o");
  EXPECT_EQ(meta.value("xesam:url").toObject().value("data").toString(),
            QUrl::fromLocalFile(songs[0]).toString());

  EXPECT_EQ(call("Pause"), 0);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(call("Next"), 0);
  EXPECT_EQ(player.PlayIndex(), 1);
  EXPECT_EQ(metadata().value("xesam:title").toObject().value("data").toString(), "Second");
  // At the last of the two registered files there is no next track.
  EXPECT_EQ(get("CanGoNext"), "b false");
  EXPECT_EQ(call("Previous"), 0);
  EXPECT_EQ(player.PlayIndex(), 0);
  // Seek takes an offset in microseconds: 1,000,000 is one second, which is 176,400 bytes at 4
  // bytes a frame.
  EXPECT_EQ(Busctl({"call", TMprisService::kService, TMprisService::kPath, "org.mpris.MediaPlayer2.Player",
                    "Seek", "x", "1000000"})
                .exitCode,
            0);
  EXPECT_EQ(player.GetPosition(), 176400);
  EXPECT_EQ(get("Position"), "x 1000000");
  EXPECT_EQ(call("Stop"), 0);
  EXPECT_EQ(get("PlaybackStatus"), "s \"Stopped\"");
  EXPECT_EQ(player.GetPosition(), 0);
  // Stopped while playing: at the start and "Stopped", not "Paused"; a pause
  // part-way after playing again is "Paused".
  EXPECT_EQ(call("Play"), 0);
  EXPECT_EQ(get("PlaybackStatus"), "s \"Playing\"");
  EXPECT_EQ(call("Stop"), 0);
  EXPECT_EQ(get("PlaybackStatus"), "s \"Stopped\"");
  EXPECT_EQ(player.GetPosition(), 0);
  EXPECT_FALSE(player.IsPlaying());
  // Whatever moves the position afterwards (the mixer's reader finishing a
  // read, a seek) leaves it stopped.
  player.SetPosition(44100 * 4);
  // SetPosition to 176,400 bytes (44,100×4, one second) does not turn the stop into Paused.
  EXPECT_EQ(get("PlaybackStatus"), "s \"Stopped\"");
  EXPECT_EQ(call("Play"), 0);
  // A seek part-way through followed by Pause must report Paused, not Stopped.
  EXPECT_EQ(Busctl({"call", TMprisService::kService, TMprisService::kPath, "org.mpris.MediaPlayer2.Player",
                    "Seek", "x", "500000"})
                .exitCode,
            0);
  EXPECT_EQ(call("Pause"), 0);
  EXPECT_EQ(get("PlaybackStatus"), "s \"Paused\"");
}

#include "remote_control_test.moc"

// A FIFO with no writer would block the decoder's open (and with it the main
// thread) for good: the path is refused at once, with a message, and the
// player keeps what it had. Should an open block anyway, a writer appears
// after a few seconds so that the test fails instead of hanging.
TEST_F(RemoteControlTest, AFifoPathIsRefusedWithoutBlocking) {
  TRemoteCommands commands(player);
  TRemoteControlService service(commands, *connection);
  ASSERT_TRUE(service.Register()) << service.Error().toStdString();
  const QString fifo = dir.filePath("pipe");
  // The FIFO has no writer, so an open for reading would wait.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  std::atomic<bool> done{false}, rescued{false};
  // A watchdog that sleeps up to 80×100 ms, then opens the FIFO for writing without blocking.
  // POSIX makes that open fail when no one has the FIFO open for reading. rescued is therefore
  // true only if a read-open was stuck, and the open then also releases it.
  std::thread rescue([&] {
    for (int i = 0; i < 80 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done.load()) return;
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    rescued = fd >= 0;
    if (fd >= 0) ::close(fd);
  });
  // Both the open and the file-length commands must refuse the FIFO, with the error text checked
  // below.
  for (uint32_t command : {uint32_t(TRemoteCommands::cmOpen), uint32_t(TRemoteCommands::cmFileLength)}) {
    const auto r = Command(command, Utf16Path(fifo));
    EXPECT_NE(r.exitCode, 0) << command;
    EXPECT_TRUE(r.err.contains(QStringLiteral("通常のファイルではない"))) << r.err.toStdString();
  }
  // Stops the watchdog before its 8 s run out. join makes rescued final before it is read.
  done = true;
  rescue.join();
  EXPECT_FALSE(rescued.load()) << "an open blocked on the FIFO";
  // The player had nothing open, and the refused path did not change that.
  EXPECT_TRUE(player.StreamPath().isEmpty());
}

// A second instance finds the bus name taken and says so.
TEST_F(RemoteControlTest, ATakenNameIsExplained) {
  TRemoteCommands commands(player);
  TRemoteControlService first(commands, *connection);
  ASSERT_TRUE(first.Register()) << first.Error().toStdString();
  // A separately named connection acts as a second instance on the same bus.
  QDBusConnection other = QDBusConnection::connectToBus(bus.Address(), "second instance");
  {
    // Scoped so the second service is destroyed before its connection is dropped by name.
    TRemoteControlService second(commands, other);
    EXPECT_FALSE(second.Register());
    EXPECT_TRUE(second.Error().contains(QStringLiteral("別のプログラム"))) << second.Error().toStdString();
    EXPECT_TRUE(second.Error().contains(TRemoteControlService::kService)) << second.Error().toStdString();
  }
  QDBusConnection::disconnectFromBus("second instance");
  // The first keeps answering.
  EXPECT_EQ(Command(TRemoteCommands::cmIsPlaying).out, "x 0");
}
