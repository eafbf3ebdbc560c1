// The saved broadcast when things go wrong, with the real program binary run
// headless against a private PulseAudio and a private Icecast 2: killed with
// SIGKILL, the recordings open in strict readers; a full disk stops the
// saving, tells the user and leaves the broadcast on air; starts that fail
// leave no empty files behind.
#include <sys/mount.h>
#include <sys/resource.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "e2e_support.h"
#include "headless_core.h"
#include "support/audio_probe.h"
#include "support/icecast_server.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"

namespace {

using namespace e2e;

[[maybe_unused]] QCoreApplication& kApp = CoreApp("test_e2e_recording");

const QString kMount = QStringLiteral("/rec");
constexpr qint64 kWaveBytesPerSecond = 176400;

// What Python's wave module makes of a file: its frame count, or -1 when it
// refuses the file.
qint64 PythonWaveFrames(const QString& path) {
  QProcess py;
  py.start(testenv::FindProgram("python3"),
           {"-c", "import sys, wave\nw = wave.open(sys.argv[1], 'rb')\nw.readframes(w.getnframes())\n"
                  "print(w.getnframes(), w.getframerate(), w.getnchannels(), w.getsampwidth())",
            path});
  if (!py.waitForFinished(30000) || py.exitCode() != 0) return -1;
  const QStringList f = QString::fromLatin1(py.readAllStandardOutput()).split(' ');
  if (f.size() != 4 || f[1].toInt() != 44100 || f[2].toInt() != 2 || f[3].trimmed().toInt() != 2) return -1;
  return f[0].toLongLong();
}

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testenv::FindProgram("python3").isEmpty());
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
    ASSERT_TRUE(MakeProgramHome(home.path()));
    const QDir h(home.path());
    ASSERT_TRUE(h.mkdir("saves"));
    saves = h.filePath("saves");
  }
  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
      program.waitForFinished(10000);
    }
    if (mounted) ::umount2(saves.toLocal8Bit().constData(), MNT_DETACH);
  }

  void WriteSettings(quint16 port, const QString& password, bool reconnect = false) {
    QFile f(QDir(home.path()).filePath("settings.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Server]\r\nServer=127.0.0.1\r\nPort=%1\r\nType=0\r\nPassword=%2\r\n"
                           "[Program]\r\nTitle=録音/テスト\r\nMount=%3\r\nCharset=UTF-8\r\n"
                           "[AutoConnect]\r\nReconnectEnable=%4\r\nReconnectTime=1\r\n"
                           "[Stream]\r\nUseMP3=1\r\nMP3UseLame=1\r\nMP3UseGogo=0\r\nMP3UseACM=0\r\n"
                           "WriteWave=1\r\nWriteEncoded=1\r\nWriteFolder=%5\r\n"
                           "[MP3Encode]\r\nChannel=1\r\nBitrate=128\r\nSampleRate=44100\r\n"
                           "[ETC]\r\nNotVerCheck=1\r\n")
                .arg(port)
                .arg(QString::fromLatin1(password.toUtf8().toBase64()), kMount)
                .arg(reconnect ? 1 : 0)
                .arg(saves)
                .toUtf8());
  }
  void StartProgram(const QStringList& extra = {}, qint64 fileSizeLimit = -1) {
    if (fileSizeLimit >= 0)
      program.setChildProcessModifier([fileSizeLimit] {
        const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    program.setProcessEnvironment(env);
    program.start(testenv::ProgramDir() + "/tavirel", QStringList{"--headless", "--start", "--home", home.path()} + extra);
    ASSERT_TRUE(program.waitForStarted(10000));
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
  }
  // Reads the program's standard error until `text` shows up or `ms` pass.
  bool WaitForStderr(const QString& text, int ms) {
    QElapsedTimer t;
    t.start();
    while (!err.contains(text) && t.elapsed() < ms && program.state() == QProcess::Running) {
      program.waitForReadyRead(200);
      err += QString::fromLocal8Bit(program.readAllStandardError());
    }
    return err.contains(text);
  }
  QString Saved(const QString& suffix) const {
    const QStringList found = QDir(saves).entryList({"*" + suffix}, QDir::Files);
    return found.size() == 1 ? QDir(saves).filePath(found.first()) : QString();
  }

  PulseDaemon pulse;
  IcecastServer icecast;
  QTemporaryDir home;
  QTemporaryDir listened;
  QString saves;
  QProcess program;
  QString err;
  bool mounted = false;
};

}  // namespace

TEST_F(Recording, KilledProgramLeavesReadableFiles) {
  WriteSettings(icecast.Port(), icecast.SourcePassword);
  StartProgram();
  ASSERT_TRUE(icecast.WaitForSource(kMount, 20000)) << icecast.ErrorLog().toStdString();
  // 20 s of sound saved; the capture runs at real-time pace.
  QElapsedTimer t;
  t.start();
  QString wav;
  while (t.elapsed() < 90000 && program.state() == QProcess::Running) {
    wav = Saved(".wav");
    if (!wav.isEmpty() && QFileInfo(wav).size() >= 44 + 20 * kWaveBytesPerSecond) break;
    QThread::msleep(200);
  }
  ASSERT_FALSE(wav.isEmpty());
  ASSERT_GE(QFileInfo(wav).size(), 44 + 20 * kWaveBytesPerSecond) << err.toStdString();
  ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
  ASSERT_TRUE(program.waitForFinished(10000));
  ASSERT_EQ(program.exitStatus(), QProcess::CrashExit);

  const qint64 frames = PythonWaveFrames(wav);
  EXPECT_GE(frames, 15 * 44100) << "Python's wave module reads at least 15 s";
  EXPECT_NEAR(audioprobe::ToneFrequency(audioprobe::DecodeMono(wav)), 1000, 20);

  const QString mp3 = Saved(".mp3");
  ASSERT_FALSE(mp3.isEmpty());
  const auto info = audioprobe::Probe(mp3);
  EXPECT_EQ(info.value("codec_name"), "mp3");
  EXPECT_GE(info.value("format.duration").toDouble(), 15.0);
  EXPECT_NEAR(audioprobe::ToneFrequency(audioprobe::DecodeMono(mp3)), 1000, 20);
  QProcess mpg123;
  const QString decoder = testenv::FindProgram("mpg123");
  if (!decoder.isEmpty()) {
    mpg123.start(decoder, {"-q", "-t", mp3});
    ASSERT_TRUE(mpg123.waitForFinished(60000));
    EXPECT_EQ(mpg123.exitCode(), 0) << mpg123.readAllStandardError().toStdString();
  }
}

TEST_F(Recording, FullDiskStopsTheSavingNotTheBroadcast) {
  // A 1 MiB file system for the save folder: the WAVE file fills it in about 6 s.
  if (::mount("tmpfs", saves.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no tmpfs mount here (needs root); the file size limit case runs in test_encode_save_failure";
  mounted = true;
  WriteSettings(icecast.Port(), icecast.SourcePassword);
  StartProgram();
  ASSERT_TRUE(icecast.WaitForSource(kMount, 20000)) << icecast.ErrorLog().toStdString();
  ASSERT_TRUE(WaitForStderr(QStringLiteral("放送の保存を停止しました"), 90000)) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("ディスクの空き容量がありません"))) << err.toStdString();
  EXPECT_TRUE(err.contains(saves)) << "the file is named";

  // Still on air: a listener hears the tone after the saving stopped.
  const QByteArray heard = Listen(icecast.Port(), kMount, 64000);
  EXPECT_EQ(program.state(), QProcess::Running);
  EXPECT_NEAR(HeardToneHz(listened, "heard.mp3", heard), 1000, 20);

  program.terminate();
  ASSERT_TRUE(program.waitForFinished(20000));
  err += QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_FALSE(err.contains("Sanitizer") || err.contains("runtime error:")) << err.toStdString();
  // What was written before stays: a valid WAVE file of the sound up to the full disk.
  const QString wav = Saved(".wav");
  ASSERT_FALSE(wav.isEmpty());
  const qint64 frames = PythonWaveFrames(wav);
  EXPECT_GT(frames, 44100);
  EXPECT_EQ(44 + frames * 4, QFileInfo(wav).size()) << "the header counts exactly what is in the file";
  const QString mp3 = Saved(".mp3");
  ASSERT_FALSE(mp3.isEmpty());
  EXPECT_GT(QFileInfo(mp3).size(), 0);
  EXPECT_EQ(audioprobe::Probe(mp3).value("codec_name"), "mp3");
}

TEST_F(Recording, FailedStartsLeaveNoEmptyFiles) {
  const struct {
    const char* what;
    quint16 port;
    QString password;
  } cases[] = {
      {"connection refused", testenv::FreeLoopbackPort(), icecast.SourcePassword},
      {"handshake refused", icecast.Port(), QStringLiteral("wrong password")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reconnecting every second: the first start and each attempt after it fail.
    WriteSettings(c.port, c.password, true);
    err.clear();
    StartProgram({"--stop-after", "4.5"});
    ASSERT_TRUE(program.waitForFinished(60000));
    err += QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_GE(err.count(QStringLiteral("tavirel: error:")), 2) << "a start and a reconnect failed: " << err.toStdString();
    EXPECT_EQ(QDir(saves).entryList(QDir::Files | QDir::Hidden), QStringList()) << err.toStdString();
    EXPECT_FALSE(err.contains("Sanitizer") || err.contains("runtime error:")) << err.toStdString();
    pulse.StopFeeding("mic");
  }
}

// A broadcast that plays no music file never loads FFmpeg's demuxers and
// decoders (nor what they pull in): they come with the decoder library, which
// is here beside the program and would be mapped had anything loaded it.
TEST_F(Recording, OnAirWithoutMusicOrBoardLeavesTheirLibrariesUnloaded) {
  const QDir prog(testenv::ProgramDir());
  for (const char* library : {"libtavirel_decode.so", "libtavirel_http.so"})
    ASSERT_TRUE(QFile::copy(prog.filePath(library), QDir(home.path()).filePath(library))) << library;
  WriteSettings(icecast.Port(), icecast.SourcePassword);
  StartProgram();
  ASSERT_TRUE(icecast.WaitForSource(kMount, 20000)) << icecast.ErrorLog().toStdString();
  QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  ASSERT_TRUE(mapped.contains("libpulse.so")) << "not the maps of the program on air";
  for (const char* library :
       {"libavformat", "libavcodec", "libtavirel_decode", "libtavirel_http", "libtavirel_tls", "libcpp-httplib", "libssl",
        "libcrypto"})
    EXPECT_FALSE(mapped.contains(library)) << library;
}

// As "ulimit -f 1024" does: a file-size limit of 1 MiB, far below what the
// sound server's client library sizes at start. The program starts, the
// WAVE file stops at the limit with the save error, and the broadcast goes on.
TEST_F(Recording, AFileSizeLimitStopsTheSavingNotTheProgram) {
  WriteSettings(icecast.Port(), icecast.SourcePassword);
  StartProgram({}, 1024 * 1024);
  ASSERT_TRUE(icecast.WaitForSource(kMount, 20000))
      << icecast.ErrorLog().toStdString() << "\nexit " << program.exitCode() << " status " << program.exitStatus();
  ASSERT_TRUE(WaitForStderr(QStringLiteral("放送の保存を停止しました"), 90000)) << err.toStdString();
  EXPECT_TRUE(err.contains(saves)) << "the file is named";
  const QByteArray heard = Listen(icecast.Port(), kMount, 64000);
  EXPECT_EQ(program.state(), QProcess::Running);
  EXPECT_NEAR(HeardToneHz(listened, "heard-limit.mp3", heard), 1000, 20);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  const QString wav = Saved(".wav");
  ASSERT_FALSE(wav.isEmpty());
  EXPECT_LE(QFileInfo(wav).size(), 1024 * 1024);
  EXPECT_GT(PythonWaveFrames(wav), 44100) << "what was written before the limit stays readable";
}
