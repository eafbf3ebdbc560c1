// The offline relay end to end: real MP3, Ogg Vorbis and AAC streams (made by
// lame, oggenc and ffmpeg) sent by a source client with an Icecast-style or a
// SHOUTcast-style head, played back byte for byte to one player while ffmpeg
// decodes the same stream as a second one; one source at a time, players that
// go away or stall, trimming, recording and closing.
#include "net/offline_relay.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "net/http_library.h"
#include "net/relay_test_peers.h"
#include "support/hostile_clients.h"
#include "support/test_env.h"

namespace {

using namespace relay_peers;

constexpr double kToneHz = 1000.0;
constexpr double kToneAmp = 0.5;

class OfflineRelayTest : public ::testing::Test {
 protected:
  // Six seconds of a 1 kHz tone, encoded once for all tests.
  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    QByteArray pcm;
    for (int n = 0; n < 44100 * 6; ++n) {
      const auto v = static_cast<int16_t>(std::lrint(kToneAmp * 32767 * std::sin(2 * std::numbers::pi * kToneHz * n / 44100)));
      for (int ch = 0; ch < 2; ++ch) pcm.append(reinterpret_cast<const char*>(&v), 2);
    }
    const QString raw = dir->filePath("tone.raw");
    QFile f(raw);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pcm);
    f.close();
    Encode("lame", {"-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-b", "128", "--quiet", raw,
                    dir->filePath("tone.mp3")});
    Encode("oggenc", {"-Q", "-r", "-R", "44100", "-B", "16", "-C", "2", "-b", "128", "-o", dir->filePath("tone.ogg"), raw});
    Encode("ffmpeg", {"-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", raw, "-c:a", "aac", "-b:a",
                      "128k", "-f", "adts", dir->filePath("tone.aac")});
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static void Encode(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << p.readAllStandardError().toStdString();
  }
  static QByteArray Encoded(const QString& name) {
    QFile f(dir->filePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  static QByteArray IcecastHead(const QString& type) {
    return QStringLiteral("SOURCE /live ICE/1.0\r\nContent-Type: %1\r\nAuthorization: Basic c291cmNlOmhhY2ttZQ==\r\n"
                          "ice-name: test\r\n\r\n").arg(type).toLatin1();
  }
  static QByteArray ShoutcastHead(const QString& type) {
    // The password line, the icy- headers, the empty line and one more line end.
    return QStringLiteral("hackme\r\ncontent-type: %1\r\nicy-name:test\r\nicy-pub:0\r\nicy-br:128\r\n\r\n\r\n")
        .arg(type).toLatin1();
  }
  void OpenRelay() {
    ASSERT_NE(relay.Open(), 0) << relay.Error().toStdString();
    ASSERT_NE(relay.PlayPort(), 0);
  }

  static QTemporaryDir* dir;
  TOfflineRelay relay{0, 0};
};
QTemporaryDir* OfflineRelayTest::dir = nullptr;

// Frequency (by sign changes of the left channel) and RMS of decoded PCM,
// skipping the first half second (encoder and decoder delay).
void ToneOf(const QByteArray& pcm, double* hz, double* rms) {
  const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
  const size_t frames = static_cast<size_t>(pcm.size()) / 4;
  size_t changes = 0, counted = 0;
  double sum = 0;
  int last = 0;
  for (size_t f = 22050; f < frames; ++f, ++counted) {
    const int v = s[2 * f];
    sum += static_cast<double>(v) * v;
    if (v != 0) {
      if (last != 0 && (v > 0) != (last > 0)) ++changes;
      last = v;
    }
  }
  *hz = counted ? changes / 2.0 / (counted / 44100.0) : 0;
  *rms = counted ? std::sqrt(sum / counted) / 32767 : 0;
}

}  // namespace

TEST_F(OfflineRelayTest, StreamsOfEveryKindReachPlayersByteForByteAndDecode) {
  struct Case {
    const char* file;
    const char* type;
    bool shoutcast;
    TRelayStreamType kind;
  };
  const Case cases[] = {
      {"tone.mp3", "audio/mpeg", false, TRelayStreamType::etMP3},
      {"tone.ogg", "application/ogg", false, TRelayStreamType::etOgg},
      {"tone.aac", "audio/aacp", true, TRelayStreamType::etAAC},
      {"tone.mp3", "audio/mpeg", true, TRelayStreamType::etMP3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.shoutcast ? " SHOUTcast" : " Icecast"));
    // A relay of its own: a player that has gone is only noticed at the next
    // write, and this one's players are to be the only ones.
    TOfflineRelay relay(0, 0);
    ASSERT_NE(relay.Open(), 0) << relay.Error().toStdString();
    const QByteArray file = Encoded(c.file);
    const QByteArray head = c.shoutcast ? ShoutcastHead(c.type) : IcecastHead(c.type);
    SourceClient source(relay.SourcePort(), head, file, false, false);
    ASSERT_TRUE(source.Connected());
    EXPECT_EQ(source.Reply(c.shoutcast ? 5 : 17), c.shoutcast ? "OK2\r\n" : "HTTP/1.0 200 OK\r\n");
    ASSERT_TRUE(WaitFor([&] { return relay.ContentType() == c.type; }));
    EXPECT_EQ(relay.EncodeType(), c.kind);
    EXPECT_TRUE(relay.Executing());

    // Two players at once: ours compares bytes, ffmpeg decodes.
    // The SHOUTcast head's extra line end arrives as the stream's first bytes.
    const QByteArray payload = c.shoutcast ? "\r\n" + file : file;
    Player player(relay.PlayPort(), static_cast<size_t>(payload.size()));
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", relay.PlayUrl(), "-f", "s16le", "-ac", "2", "-ar", "44100",
                            "pipe:1"});
    ASSERT_TRUE(ffmpeg.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return relay.Players() == 2; }));
    source.Go();
    ASSERT_TRUE(WaitFor([&] { return player.Body().size() >= payload.size(); }, 30000))
        << player.Body().size() << " of " << payload.size() << " queue " << relay.QueueCount() << " players "
        << relay.Players() << " executing " << relay.Executing();
    EXPECT_EQ(player.Body(), payload);
    EXPECT_EQ(player.Type(), c.type);
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    const QByteArray pcm = ffmpeg.readAllStandardOutput();
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    EXPECT_NEAR(pcm.size() / 176400.0, 6.0, 0.1);  // the whole stream: its end ended the response
    double hz = 0, rms = 0;
    ToneOf(pcm, &hz, &rms);
    EXPECT_NEAR(hz, kToneHz, 5);
    EXPECT_NEAR(rms, kToneAmp / std::sqrt(2.0), 0.05);
    // The display's count of bytes played: the whole stream, once per player.
    qint64 played = 0;
    EXPECT_TRUE(WaitFor([&] { return (played += relay.TakePlayingCount()) >= 2 * payload.size(); }));
    EXPECT_EQ(played, 2 * payload.size());
    ASSERT_TRUE(source.Ok());
    ASSERT_TRUE(WaitFor([&] { return !relay.Executing(); }));  // the source closed
    EXPECT_EQ(relay.RefusedSources(), 0);
  }
}

TEST_F(OfflineRelayTest, ASecondSourceIsRefusedWhileTheFirstGoesOn) {
  OpenRelay();
  const QByteArray file = Encoded("tone.mp3");
  SourceClient first(relay.SourcePort(), IcecastHead("audio/mpeg"), file, true);
  ASSERT_TRUE(WaitFor([&] { return relay.ReceivedTotal() > 0; }));
  const int second = Connect(relay.SourcePort());
  ASSERT_GE(second, 0);
  SendAll(second, IcecastHead("audio/ogg") + "OggS");
  char c;
  EXPECT_LE(recv(second, &c, 1, 0), 0);  // closed (or reset) without an answer
  close(second);
  EXPECT_EQ(relay.RefusedSources(), 1);
  EXPECT_EQ(relay.ContentType(), "audio/mpeg");
  ASSERT_TRUE(WaitFor([&] { return first.Sent(); }, 30000));
  EXPECT_TRUE(first.Ok());
  EXPECT_TRUE(WaitFor([&] { return relay.ReceivedTotal() == static_cast<uint64_t>(file.size()); }));
}

TEST_F(OfflineRelayTest, WithoutAPlayerTheQueueFallsTo20) {
  OpenRelay();
  // Small pieces, each tick of the receiver a block: about 25 blocks a second.
  QByteArray payload(60 * 4096, 'x');
  SourceClient source(relay.SourcePort(), IcecastHead("audio/mpeg"), payload);
  int most = 0;
  while (!source.Sent()) {
    most = std::max(most, relay.QueueCount());
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_GT(most, 0);
  EXPECT_LE(most, TRelayQueue::kLimit);
  EXPECT_TRUE(WaitFor([&] { return relay.QueueCount() <= TOfflineRelay::kTrimmedBlocks; }));
  EXPECT_EQ(relay.ReceivedTotal(), static_cast<uint64_t>(payload.size()));
}

TEST_F(OfflineRelayTest, PlayersThatLeaveOrStallDoNotHoldUpTheOthers) {
  OpenRelay();
  const QByteArray file = Encoded("tone.mp3");
  // Closes after the file, so that the players' last second is sent too.
  SourceClient source(relay.SourcePort(), IcecastHead("audio/mpeg"), file, false, false);
  ASSERT_TRUE(WaitFor([&] { return relay.Executing() && !relay.ContentType().isEmpty(); }));

  // A player that never reads, with a tiny receive window.
  const int stalled = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int small = 1024;
  setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(relay.PlayPort());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  SendAll(stalled, "GET / HTTP/1.0\r\n\r\n");

  auto leaving = std::make_unique<Player>(relay.PlayPort(), 2000);  // takes 2000 bytes and hangs up
  Player staying(relay.PlayPort(), static_cast<size_t>(file.size()));
  ASSERT_TRUE(WaitFor([&] { return relay.Players() == 3; }));
  source.Go();
  ASSERT_TRUE(WaitFor([&] { return leaving->Done(); }));
  leaving.reset();
  ASSERT_TRUE(WaitFor([&] { return staying.Body().size() >= file.size(); }, 30000));
  EXPECT_EQ(staying.Body(), file);
  EXPECT_EQ(relay.ReceivedTotal(), static_cast<uint64_t>(file.size()));
  // The one that hung up is let go once the relay writes to it again.
  EXPECT_TRUE(WaitFor([&] { return relay.Players() <= 2; }));
  close(stalled);
}

TEST_F(OfflineRelayTest, RecordsWhatArrivesWhileRecording) {
  OpenRelay();
  const QString path = dir->filePath("rec.mp3");
  QString error;
  EXPECT_FALSE(relay.StartRecording(dir->filePath("missing/rec.mp3"), &error));
  EXPECT_FALSE(error.isEmpty());
  ASSERT_TRUE(relay.StartRecording(path, &error)) << error.toStdString();
  const QByteArray file = Encoded("tone.mp3");
  {
    SourceClient source(relay.SourcePort(), IcecastHead("audio/mpeg"), file);
    ASSERT_TRUE(WaitFor([&] { return relay.ReceivedTotal() == static_cast<uint64_t>(file.size()); }, 30000));
  }
  relay.StopRecording();
  EXPECT_FALSE(relay.Recording());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), file);
}

TEST_F(OfflineRelayTest, CloseEndsEveryConnectionAndFreesThePorts) {
  OpenRelay();
  const quint16 sourcePort = relay.SourcePort(), playPort = relay.PlayPort();
  const QByteArray file = Encoded("tone.mp3");
  const int source = Connect(sourcePort);
  ASSERT_GE(source, 0);
  SendAll(source, IcecastHead("audio/mpeg") + file.left(20000));
  ASSERT_TRUE(WaitFor([&] { return relay.ReceivedTotal() == 20000; }));
  Player player(playPort, 1 << 30);
  ASSERT_TRUE(WaitFor([&] { return relay.Players() == 1; }));

  relay.Close();
  EXPECT_FALSE(relay.IsOpen());
  EXPECT_FALSE(relay.Executing());
  EXPECT_EQ(relay.QueueCount(), 0);
  EXPECT_TRUE(WaitFor([&] { return player.Done(); }));
  char buf[64];
  ssize_t n;
  while ((n = recv(source, buf, sizeof buf, 0)) > 0) {
  }
  EXPECT_EQ(n, 0);  // the source sees the connection end
  close(source);

  // The same ports open again at once.
  TOfflineRelay again(sourcePort, playPort);
  EXPECT_EQ(again.Open(), sourcePort) << again.Error().toStdString();
  // A taken port is reported, and nothing is left running.
  TOfflineRelay clash(sourcePort, 0);
  EXPECT_EQ(clash.Open(), 0);
  EXPECT_FALSE(clash.Error().isEmpty());
  EXPECT_FALSE(clash.IsOpen());
}

// The playback server comes from a library of ours loaded when the relay
// first opens: without it the relay says what is missing and holds no port.
TEST(OfflineRelayWithoutHttpLibrary, OpenFailsWithTheReasonAndLeavesThePortsFree) {
  QTemporaryDir empty;
  THttpLibrary::SetProgramDir(empty.path().toStdString());
  const quint16 sourcePort = testenv::FreeLoopbackPort();
  TOfflineRelay relay(sourcePort, 0);
  EXPECT_EQ(relay.Open(), 0);
  EXPECT_FALSE(relay.IsOpen());
  EXPECT_TRUE(relay.Error().contains(THttpLibrary::kLibraryName)) << relay.Error().toStdString();
  const int fd = relay_peers::Connect(sourcePort);
  EXPECT_LT(fd, 0) << "the source port still listens";
  if (fd >= 0) close(fd);
  // Once the library is found, the relay opens.
  THttpLibrary::SetProgramDir(testenv::ProgramDir().toStdString());
  EXPECT_EQ(relay.Open(), sourcePort) << relay.Error().toStdString();
}

// Players that never read and connections that never ask hold no slot a new
// player needs: while 8 of the first and 100 of the second are connected, a
// new player gets the stream at once (the relay's server has one event loop
// and lets the silent ones go after its time-out).
TEST_F(OfflineRelayTest, StalledPlayersAndIdleConnectionsDoNotLockOutANewPlayer) {
  OpenRelay();
  // About 30 s of stream at the source's pace: it lasts the whole test.
  SourceClient source(relay.SourcePort(), IcecastHead("audio/mpeg"), Encoded("tone.mp3").repeated(30), false, false);
  ASSERT_TRUE(WaitFor([&] { return relay.Executing() && !relay.ContentType().isEmpty(); }));
  source.Go();
  {
    // The stream is under way (a first player waits for the relay's lead of blocks).
    Player first(relay.PlayPort(), 4096);
    ASSERT_TRUE(WaitFor([&] { return first.Body().size() >= 4096; }));
  }
  HostileClients hostile(relay.PlayPort(), 100, 0, 8);
  ASSERT_EQ(hostile.Connected(), 108);
  ASSERT_TRUE(WaitFor([&] { return relay.Players() >= 8; }));
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Player player(relay.PlayPort(), 4096);
    const bool got = WaitFor([&] { return player.Body().size() >= 4096; }, 10000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(got) << i;
    EXPECT_LT(ms.count(), 1000) << "player " << i << " waited for the stalled ones";
    RecordProperty("first_4096_bytes_ms_" + std::to_string(i), static_cast<int>(ms.count()));
  }
}
