// The program on air to Liquidsoap's harbor, a server other than Icecast 2,
// as an Icecast source and as a SHOUTcast source: the harbor decodes the tone
// from the microphone, and a title changed after the start reaches it.
// Real program (headless, from its settings.ini), real PulseAudio and LAME.
#include "support/liquidsoap_harbor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "e2e_support.h"
#include "headless_core.h"
#include "platform/sjis_text.h"
#include "support/audio_probe.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"

namespace {

using namespace e2e;

[[maybe_unused]] QCoreApplication& kApp = CoreApp("test_e2e_liquidsoap_harbor");

class ProgramRun {
 public:
  ~ProgramRun() { Stop(); }
  bool Start(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    FProgram.setProcessEnvironment(env);
    FProgram.start(testenv::ProgramDir() + "/tavirel", {"--headless", "--start", "--home", home});
    return FProgram.waitForStarted(10000);
  }
  void Stop() {
    if (FProgram.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(FProgram.processId()), SIGTERM);
    if (!FProgram.waitForFinished(15000)) {
      ::kill(static_cast<pid_t>(FProgram.processId()), SIGKILL);
      FProgram.waitForFinished(5000);
    }
  }
  QString Errors() { return QString::fromUtf8(FProgram.readAllStandardError().right(3000)); }

 private:
  QProcess FProgram;
};

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(LiquidsoapHarbor, HarborDecodesTheToneAndReceivesATitleChangedOnAir) {
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  const QString later = QStringLiteral("夜の部 — 次の曲");
  const struct {
    const char* name;
    LiquidsoapHarbor::Kind kind;
    int type;                 // the server type of the General page
    const char* charset;      // the broadcast's "Charset"
    const char* harborReads;  // the harbor's metadata_charset, empty: it guesses
  } cases[] = {
      {"Icecast source, UTF-8", LiquidsoapHarbor::Kind::Icecast, 0, "UTF-8", ""},
      {"SHOUTcast source, UTF-8", LiquidsoapHarbor::Kind::Shoutcast, 1, "UTF-8", ""},
      // The SHOUTcast update names its charset, the Icecast one cannot (Icecast
      // would convert the title on its MP3 mounts): the harbor is told.
      {"SHOUTcast source, Shift_JIS", LiquidsoapHarbor::Kind::Shoutcast, 1, "Shift-JIS", ""},
      {"Icecast source, Shift_JIS", LiquidsoapHarbor::Kind::Icecast, 0, "Shift-JIS", "CP932"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LiquidsoapHarbor harbor(c.kind);
    harbor.MetadataCharset = QString::fromLatin1(c.harborReads);
    ASSERT_TRUE(harbor.Start()) << harbor.Error().toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(MakeProgramHome(home.path()));
    const bool utf8 = QByteArray(c.charset) == "UTF-8";
    // Shift_JIS has no em dash: the Windows substitute goes out, and comes back as what it stands for.
    const QString expected = utf8 ? later : sjis::Decode(sjis::Encode(later));
    const QString titleFile = home.filePath("now-playing.txt");
    WriteFile(titleFile, "first title\n");
    WriteFile(home.filePath("settings.ini"),
              QStringLiteral("[Server]\r\nServer=127.0.0.1\r\nPort=%1\r\nType=%2\r\nPassword=%3\r\n"
                             "[Program]\r\nTitle=harbor station\r\nMount=%4\r\nCharset=%5\r\n"
                             "[Stream]\r\nUseMP3=1\r\nMP3UseLame=1\r\nMP3UseGogo=0\r\nMP3UseACM=0\r\n"
                             "[MP3Encode]\r\nChannel=1\r\nBitrate=128\r\nSampleRate=44100\r\n"
                             "[Meta]\r\nSource=5\r\nAutoSend=1\r\nCustomUseFile=1\r\nCustomDisable=0\r\n"
                             "File=%6\r\n[ETC]\r\nNotVerCheck=1\r\n")
                  .arg(harbor.Port())
                  .arg(c.type)
                  .arg(QString::fromLatin1(harbor.Password.toUtf8().toBase64()), harbor.Mount(),
                       QString::fromLatin1(c.charset), titleFile)
                  .toUtf8());

    ProgramRun program;
    ASSERT_TRUE(program.Start(home.path()));
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.05));
    ASSERT_TRUE(PumpUntil([&] { return harbor.SourceConnected(); }, 20000))
        << harbor.Log().toStdString() << program.Errors().toStdString();
    EXPECT_TRUE(PumpUntil([&] { return harbor.Titles().contains("first title"); }, 15000))
        << harbor.Titles().join(" | ").toStdString() << "\n"
        << harbor.Log().toStdString();

    WriteFile(titleFile, utf8 ? later.toUtf8() + "\n" : sjis::Encode(later) + "\n");
    EXPECT_TRUE(PumpUntil([&] { return harbor.Titles().contains(expected); }, 15000))
        << harbor.Titles().join(" | ").toStdString() << "\n"
        << harbor.Log().toStdString();

    // A few seconds of the tone (about 1160 RMS at 1 kHz) have been decoded.
    EXPECT_TRUE(PumpUntil([&] { return harbor.MonoSamples().size() >= 3 * 44100; }, 20000))
        << harbor.Log().toStdString();
    program.Stop();
    pulse.StopFeeding("mic");
    const std::vector<int16_t> heard = harbor.MonoSamples();
    EXPECT_GT(audioprobe::MiddleRms(heard), 300) << heard.size() << " samples";
    EXPECT_NEAR(audioprobe::ToneFrequency(heard), 1000, 30);
  }
}
