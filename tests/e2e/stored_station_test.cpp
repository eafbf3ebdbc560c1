// The program started without a window, as a scheduled show or a login item
// runs it, does what the window would have done with the same settings.ini:
// a stored equaliser boost and a stored live mute change what a listener of a
// private Icecast 2 hears, and the title written into the stored title file
// reaches the server. Real program, real PulseAudio, LAME and Icecast.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "e2e_support.h"
#include "headless_core.h"
#include "support/audio_probe.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"

namespace {

using namespace e2e;

const QString kMount = QStringLiteral("/live");

[[maybe_unused]] QCoreApplication& kApp = CoreApp("test_e2e_stored_station");

class StoredStation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
    ASSERT_TRUE(MakeProgramHome(home.path()));
  }
  void TearDown() override { StopProgram(); }

  // The settings every run shares, then `extra` (whole sections).
  void WriteSettings(const QString& extra) {
    QFile f(QDir(home.path()).filePath("settings.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Server]\r\nServer=127.0.0.1\r\nPort=%1\r\nType=0\r\nPassword=%2\r\n"
                           "[Program]\r\nTitle=stored station\r\nMount=%3\r\nCharset=UTF-8\r\n"
                           "[Stream]\r\nUseMP3=1\r\nMP3UseLame=1\r\nMP3UseGogo=0\r\nMP3UseACM=0\r\n"
                           "[MP3Encode]\r\nChannel=1\r\nBitrate=128\r\nSampleRate=44100\r\n"
                           "[ETC]\r\nNotVerCheck=1\r\n")
                .arg(icecast.Port())
                .arg(QString::fromLatin1(icecast.SourcePassword.toUtf8().toBase64()), kMount)
                .toUtf8() +
            extra.toUtf8());
  }
  void StartProgram() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    program.setProcessEnvironment(env);
    program.start(testenv::ProgramDir() + "/tavirel", {"--headless", "--start", "--home", home.path()});
    ASSERT_TRUE(program.waitForStarted(10000));
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.05));
    ASSERT_TRUE(icecast.WaitForSource(kMount, 20000))
        << icecast.ErrorLog().toStdString() << program.readAllStandardError().toStdString();
  }
  void StopProgram() {
    if (program.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(15000)) {
      ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
      program.waitForFinished(5000);
    }
    // The mount is free again before the next run logs in.
    PumpUntil([&] { return !icecast.SourceStatus(kMount).has_value(); }, 10000);
  }
  // One run with `extra` stored: the level of the tone a listener hears.
  double HeardRms(const char* name, const QString& extra) {
    WriteSettings(extra);
    StartProgram();
    const QByteArray heard = Listen(icecast.Port(), kMount, 128000 / 8 * 3);
    StopProgram();
    const QByteArray frames = FromFirstFrame(heard, QStringLiteral("mp3"));
    if (frames.isEmpty()) return -1;
    const auto samples = audioprobe::DecodeMono(SaveTo(listened, QString::fromLatin1(name), frames));
    return audioprobe::MiddleRms(samples);
  }

  PulseDaemon pulse;
  IcecastServer icecast;
  QTemporaryDir home;
  QTemporaryDir listened;
  QProcess program;
};

}  // namespace

TEST_F(StoredStation, StoredEqualiserAndLiveMuteChangeWhatTheListenerHears) {
  const double plain = HeardRms("plain.mp3", {});
  ASSERT_GT(plain, 300) << "the tone (about 1160 RMS) was not heard";
  // The 1 kHz band at +12 dB (the file keeps the bar's position negated).
  const double boosted = HeardRms("boosted.mp3", "[LiveSettings]\r\nUseEq=1\r\n[LiveEq]\r\n6=12\r\n");
  EXPECT_GT(boosted / plain, 2.5) << "plain " << plain << ", boosted " << boosted;
  const double muted = HeardRms("muted.mp3", "[LiveSettings]\r\nMute=1\r\n");
  EXPECT_LT(muted, plain / 30) << "plain " << plain << ", muted " << muted;
}

TEST_F(StoredStation, ATitleWrittenIntoTheStoredTitleFileReachesTheServer) {
  const QString titleFile = home.filePath("now-playing.txt");
  const auto writeTitle = [&](const QByteArray& text) {
    QFile f(titleFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  const auto serverTitle = [&] {
    const auto status = icecast.SourceStatus(kMount);
    return status ? status->value("title").toString() : QString();
  };
  writeTitle("first title\n");
  WriteSettings(
      QStringLiteral("[Meta]\r\nSource=5\r\nAutoSend=1\r\nCustomUseFile=1\r\nCustomDisable=0\r\nFile=%1\r\n")
          .arg(titleFile));
  StartProgram();
  EXPECT_TRUE(PumpUntil([&] { return serverTitle() == QStringLiteral("first title"); }, 15000))
      << serverTitle().toUtf8().toHex().toStdString();
  writeTitle("夜の歌 - 山田\n");
  EXPECT_TRUE(PumpUntil([&] { return serverTitle() == QStringLiteral("夜の歌 - 山田"); }, 15000))
      << serverTitle().toUtf8().toHex().toStdString();
}
