// The broadcast core against servers that do not behave: they keep silent,
// answer garbage, refuse, flood the source or stop reading. Each start that
// fails tells the user what the server said and is reported as failed; a
// broadcast whose server stops taking data ends and comes back by itself.
// Fake servers are raw loopback listeners; a real Icecast 2 where one runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <csignal>

#include "app/broadcast_core.h"
#include "app/encoder_engine.h"
#include "app/on_air_control.h"
#include "app/source_connection.h"
#include "app/status_timers.h"
#include "audio/audio_system.h"
#include "net/offline_relay.h"
#include "e2e_support.h"
#include "headless_core.h"
#include "support/pulse_daemon.h"
#include "support/raw_listener.h"
#include "support/test_env.h"

namespace {

using namespace e2e;

[[maybe_unused]] QCoreApplication& kApp = CoreApp("test_e2e_hostile_servers");

// Resident memory of this process in KiB.
qint64 VmRssKiB() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

const QString kStallMessage = QStringLiteral("10 秒間データを受け取りませんでした");

// A headless core with a tone on its live input, LAME at 128 kbit/s mono.
class HostileServers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    core = MakeHeadlessCore(testenv::ProgramDir(), &dialogs);
    ApplySettings(*core, {
        {"Server/Server", "127.0.0.1"},       {"Server/Password", "hackme"},
        {"Server/Type", 0},                   {"Program/Title", "hostile"},
        {"Program/Mount", "/live"},           {"Program/Charset", "UTF-8"},
        {"Stream/UseMP3", true},              {"Stream/UseOgg", false},
        {"Stream/UseAAC", false},             {"Stream/MP3UseLame", true},
        {"Stream/MP3UseGogo", false},         {"Stream/MP3UseACM", false},
        {"MP3Encode/Channel", 1},             {"MP3Encode/SampleRate", "44100"},
        {"MP3Encode/Bitrate", "128"},         {"Stream/WriteWave", false},
        {"Stream/WriteEncoded", false},       {"AutoConnect/ReconnectEnable", false},
        {"AutoConnect/ReconnectTime", 1},
    });
    core->StartDelayedWork(0);
    ASSERT_TRUE(WaitUntilCapturing(*core));
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
    QObject::connect(core->OnAir, &TOnAirControl::StartFinished, [this](bool onAir) { finished << onAir; });
  }
  void TearDown() override { ShutDown(core); }

  void Target(quint16 port, int type = 0) {
    core->SetSetting("Server/Port", port);
    core->SetSetting("Server/Type", type);
  }
  // Starts and waits for the start's end; true when on air.
  bool StartAndWait(int timeoutMs = 20000) {
    finished.clear();
    core->Start();
    PumpUntil([&] { return !finished.isEmpty(); }, timeoutMs);
    return finished.value(0, false);
  }

  PulseDaemon pulse;
  ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TBroadcastCore> core;
  QList<bool> finished;  // StartFinished, in order
};

TEST_F(HostileServers, RefusingOrStrangeServersFailTheStartWithWhatTheySaid) {
  core->OnAir->Connection()->ConnectTimeoutMs = 2000;  // the silent server: no need to wait 10 s here
  const struct {
    const char* name;
    int type;  // 0 Icecast, 1 SHOUTcast (connects to port + 1)
    QByteArray reply;  // greeting of the fake server; empty: it never says a word
    QStringList said;  // what the user's message must hold
  } rows[] = {
      {"never answers", 0, "", {"2 秒以内に応答しませんでした"}},
      {"garbage", 0, "SSH-2.0-OpenSSH_9.2\r\n", {"理解できませんでした", "SSH-2.0-OpenSSH_9.2"}},
      {"head without end", 0, "HTTP/1.0 200 OK\r\nX-Pad: " + QByteArray(20000, 'a'), {"理解できませんでした"}},
      {"401", 0, "HTTP/1.0 401 Authentication Required\r\n\r\n",
       {"パスワードを受け付けませんでした", "401 Authentication Required"}},
      {"403", 0, "HTTP/1.0 403 Mountpoint in use\r\nContent-Type: text/html\r\n\r\n<html>in use</html>",
       {"マウントポイントを受け付けませんでした", "403 Mountpoint in use"}},
      {"shoutcast invalid password", 1, "invalid password\r\n",
       {"パスワードを受け付けませんでした", "invalid password"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RawListener server;  // keeps every connection open: only the answer can fail the start
    server.Reply = row.reply;
    ASSERT_TRUE(server.Start());
    Target(row.type == 1 ? server.Port() - 1 : server.Port(), row.type);
    dialogs->shown.clear();
    EXPECT_FALSE(StartAndWait());
    EXPECT_EQ(finished, QList<bool>{false}) << "the start is reported failed, once";
    ASSERT_TRUE(PumpUntil([&] { return !core->OnAir->Active(); }));
    ASSERT_EQ(dialogs->shown.size(), 1) << dialogs->shown.join('\n').toStdString();
    for (const QString& part : row.said)
      EXPECT_TRUE(dialogs->shown[0].contains(part)) << dialogs->shown[0].toStdString();
    EXPECT_TRUE(server.WaitForClose()) << "the refused connection is closed";
    if (row.type == 1) {
      EXPECT_EQ(server.Received(), "hackme\r\n") << "no header before the server's OK2";
    } else {
      EXPECT_TRUE(server.Received().startsWith("SOURCE /live ICE/1.0\r\n"));
      EXPECT_TRUE(server.Received().endsWith("\r\n\r\n")) << "no audio after the request";
    }
  }
}

// The flooding server runs in a process of its own, so that this process's
// resident memory is the program's alone. It answers 200, sends 300 MiB as
// fast as it is taken and says "flooded", reading (and dropping) the stream.
const char kFloodServer[] = R"(
import socket, sys, threading
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
print(server.getsockname()[1], flush=True)
source, _ = server.accept()
def read():
    while source.recv(65536):
        pass
threading.Thread(target=read, daemon=True).start()
source.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
chunk = b"Z" * 65536
for _ in range(300 * 16):
    source.sendall(chunk)
print("flooded", flush=True)
sys.stdin.read()
)";

TEST_F(HostileServers, AFloodFromTheServerIsDroppedWithoutGrowingMemory) {
  // One broadcast beforehand, so what going on air allocates once is not counted.
  {
    RawListener warmUp;
    warmUp.Reply = RawListener::IcecastOk();
    ASSERT_TRUE(warmUp.Start());
    Target(warmUp.Port());
    ASSERT_TRUE(StartAndWait()) << dialogs->shown.join('\n').toStdString();
    PumpUntil([] { return false; }, 1000);
    core->Stop();
    ASSERT_TRUE(PumpUntil([&] { return !core->Encoder->Stopping(); }, 10000));
  }
  QProcess flooder;
  flooder.start("/usr/bin/python3", {"-c", kFloodServer});
  // One whole line of the flooder's, the event loop running meanwhile.
  const auto line = [&](int timeoutMs) {
    PumpUntil(
        [&] {
          flooder.waitForReadyRead(10);
          return flooder.canReadLine() || flooder.state() != QProcess::Running;
        },
        timeoutMs);
    return flooder.canReadLine() ? flooder.readLine().trimmed() : QByteArray();
  };
  const QByteArray port = line(10000);
  ASSERT_FALSE(port.isEmpty()) << flooder.readAllStandardError().toStdString();
  Target(static_cast<quint16>(port.toUInt()));
  const qint64 before = VmRssKiB();
  ASSERT_TRUE(StartAndWait()) << dialogs->shown.join('\n').toStdString();
  ASSERT_EQ(line(120000), "flooded") << flooder.readAllStandardError().toStdString();
  const qint64 after = VmRssKiB();
  EXPECT_LT(after - before, 10 * 1024) << "VmRSS " << before << " KiB -> " << after << " KiB";
  // The broadcast went on meanwhile: the stream still leaves for the server.
  const uint64_t sent = core->OnAir->Connection()->WrittenTotal();
  EXPECT_TRUE(PumpUntil([&] { return core->OnAir->Connection()->WrittenTotal() > sent + 16000; }, 10000));
  EXPECT_TRUE(core->OnAir->Connected());
  EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->shown.join('\n').toStdString();
  std::printf("flood of 300 MiB: VmRSS %lld -> %lld KiB\n", before, after);
  core->Stop();
  flooder.closeWriteChannel();
  if (!flooder.waitForFinished(5000)) flooder.kill();
}

TEST_F(HostileServers, AServerThatStopsReadingEndsTheBroadcastByTheStallRule) {
  RawListener server;  // greets, then never reads a byte
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start(false, RawListener::TMode::NeverRead));
  Target(server.Port());
  ASSERT_TRUE(StartAndWait()) << dialogs->shown.join('\n').toStdString();
  QElapsedTimer onAir;
  onAir.start();
  ASSERT_TRUE(PumpUntil([&] { return !core->OnAir->Active(); }, 60000));
  ASSERT_EQ(dialogs->shown.size(), 1);
  EXPECT_TRUE(dialogs->shown[0].contains(kStallMessage)) << dialogs->shown[0].toStdString();
  std::printf("stall noticed %.1f s after going on air\n", onAir.elapsed() / 1000.0);
}

// A real Icecast 2 that is paused (SIGSTOP) for 30 s: the broadcast fails,
// the reconnect countdown runs, and once the server goes on the broadcast is
// back on air and listeners hear it.
TEST_F(HostileServers, PausedIcecastFailsReconnectsAndIsHeardAgain) {
  IcecastServer icecast;
  ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
  Target(icecast.Port());
  core->SetSetting("AutoConnect/ReconnectEnable", true);
  const auto onServer = [&] {
    const auto status = icecast.SourceStatus("/live");
    return core->OnAir->Connected() && status && status->value("server_name").toString() == "hostile";
  };
  ASSERT_TRUE(StartAndWait()) << dialogs->shown.join('\n').toStdString();
  ASSERT_TRUE(PumpUntil(onServer, 15000)) << icecast.ErrorLog().toStdString();

  QElapsedTimer paused;
  paused.start();
  ASSERT_EQ(::kill(icecast.Pid(), SIGSTOP), 0);
  qint64 failedAfter = -1;
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (failedAfter < 0 && core->StatusTimers->ReconnectCounting()) failedAfter = paused.elapsed();
        return failedAfter >= 0 && paused.elapsed() >= 30000;
      },
      60000));
  ASSERT_EQ(::kill(icecast.Pid(), SIGCONT), 0);
  QElapsedTimer resumed;
  resumed.start();
  ASSERT_FALSE(dialogs->shown.isEmpty());
  EXPECT_TRUE(dialogs->shown[0].contains(kStallMessage)) << dialogs->shown[0].toStdString();

  ASSERT_TRUE(PumpUntil(onServer, 60000)) << dialogs->shown.join('\n').toStdString();
  std::printf("paused server: failed after %.1f s, on air again %.1f s after it went on\n", failedAfter / 1000.0,
              resumed.elapsed() / 1000.0);
  const QByteArray heard = Listen(icecast.Port(), "/live", 128000 / 8 * 2);
  QTemporaryDir listened;
  EXPECT_NEAR(HeardToneHz(listened, "resumed.mp3", heard), 1000.0, 5.0) << "heard " << heard.size() << " bytes";
}

// A title pasted with a line break cannot add a header: the mount keeps its type.
TEST_F(HostileServers, TitleWithAHeaderInsideKeepsTheStreamType) {
  IcecastServer icecast;
  ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
  Target(icecast.Port());
  core->SetSetting("Program/Title", QStringLiteral("夜\r\nContent-Type: text/html"));
  ASSERT_TRUE(StartAndWait()) << dialogs->shown.join('\n').toStdString();
  ASSERT_TRUE(icecast.WaitForSource("/live", 10000)) << icecast.ErrorLog().toStdString();
  const auto status = icecast.SourceStatus("/live");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->value("server_type").toString(), "audio/mpeg");
  EXPECT_EQ(status->value("server_name").toString(), QStringLiteral("夜Content-Type: text/html"));
  // And listeners get MP3 that decodes.
  const QByteArray heard = Listen(icecast.Port(), "/live", 128000 / 8 * 2);
  QTemporaryDir listened;
  EXPECT_NEAR(HeardToneHz(listened, "typed.mp3", heard), 1000.0, 5.0) << "heard " << heard.size() << " bytes";
}

// The local relay of offline mode answers a SHOUTcast-style login as a
// server does, so the connection, which now waits for "OK2" before it sends
// its headers, goes on air there too.
TEST_F(HostileServers, OfflineShoutcastStartGoesOnAirThroughTheRelay) {
  core->OfflineSourcePort = static_cast<quint16>(testenv::FreeLoopbackPort());
  core->OfflinePlayPort = static_cast<quint16>(testenv::FreeLoopbackPort());
  const auto stored = core->ProgramSource;
  core->ProgramSource = [stored] {
    TProgramInfo p = stored();
    p.OfflineMode = true;
    return p;
  };
  Target(8000, 1);
  ASSERT_TRUE(StartAndWait()) << dialogs->shown.join('\n').toStdString();
  ASSERT_NE(core->OfflineRelay(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return core->OfflineRelay()->ContentType() == "audio/mpeg"; }, 5000));
}

// The program itself, unattended, against a server that refuses the password.
TEST(HostileServerProgram, RefusedStartEndsTheRunWithNonZeroStatus) {
  RawListener server;
  server.Reply = "HTTP/1.0 401 Authentication Required\r\n\r\n";
  ASSERT_TRUE(server.Start());
  QTemporaryDir home;
  {
    QFile settings(home.filePath("settings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Server]\r\nServer=127.0.0.1\r\nPort=%1\r\n[Program]\r\nMount=/live\r\n")
                       .arg(server.Port())
                       .toLatin1());
  }
  ASSERT_TRUE(QFile::copy(testenv::ProgramDir() + "/Messages.ini", home.filePath("Messages.ini")));
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  p.setProcessEnvironment(env);
  p.start(testenv::ProgramDir() + "/tavirel", {"--headless", "--home", home.path(), "--start", "--stop-after", "3"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(p.exitCode(), 0) << err.toStdString();
  EXPECT_TRUE(err.contains("401 Authentication Required")) << err.toStdString();
  EXPECT_TRUE(server.Received().startsWith("SOURCE /live ICE/1.0\r\n"));
}

}  // namespace
