// The desktop's own playback on air: a tone played into an output device of
// a private PulseAudio is chosen through the recording device list as that
// device's monitor ("モニター: …"), goes through LAME to a private Icecast 2,
// and a listener decodes it. The bit rate is the last list entry as older
// settings store it ("360"): the frames, the command line and the server all
// carry 320 kbit/s.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/broadcast_core.h"
#include "app/on_air_control.h"
#include "audio/audio_system.h"
#include "e2e_support.h"
#include "headless_core.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"

namespace {

using namespace e2e;

[[maybe_unused]] QCoreApplication& kApp = CoreApp("test_e2e_monitor_capture");

const QString kMount = QStringLiteral("/desktop");

// The bit rate of the MPEG-1 Layer III frame at the head of `frames`, 0 if none.
int FirstFrameKbps(const QByteArray& frames) {
  static const int kKbps1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  if (frames.size() < 4) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(frames.constData());
  if (p[0] != 0xFF || (p[1] & 0xF8) != 0xF8) return 0;  // MPEG-1 only
  return kKbps1[p[2] >> 4];
}

// Plays a file into the null sink "loop" until stopped (by its PID).
class Playback {
 public:
  bool Start(const QString& wav) {
    FProcess.start(testenv::FindProgram("paplay"), {"-d", "loop", wav});
    return FProcess.waitForStarted(5000);
  }
  ~Playback() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }

 private:
  QProcess FProcess;
};

}  // namespace

TEST(MonitorCapture, TheDesktopsPlaybackChosenAsRecordingDeviceReachesAListener) {
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  IcecastServer icecast;
  ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
  QTemporaryDir work;

  // What the desktop plays: a tone of a pitch the microphone never has.
  const QString wav = work.filePath("desktop.wav");
  QProcess ffmpeg;
  ffmpeg.start(testenv::FindProgram("ffmpeg"),
               {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=880:duration=60:sample_rate=44100", "-ac",
                "2", wav});
  ASSERT_TRUE(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0)
      << ffmpeg.readAllStandardError().toStdString();
  Playback playback;
  ASSERT_TRUE(playback.Start(wav));

  auto scripted = std::make_unique<ScriptedDialogs>();
  ScriptedDialogs* dialogs = scripted.get();
  TBroadcastCore core(testenv::ProgramDir(), std::move(scripted));
  core.LoadSettings();
  ApplySettings(core, {
      {"Server/Server", "127.0.0.1"},
      {"Server/Port", icecast.Port()},
      {"Server/Password", icecast.SourcePassword},
      {"Server/Type", 0},
      {"Program/Title", "desktop"},
      {"Program/Mount", kMount},
      {"Stream/UseMP3", true},
      {"Stream/UseOgg", false},
      {"Stream/UseAAC", false},
      {"Stream/MP3UseLame", true},
      {"Stream/MP3UseGogo", false},
      {"Stream/MP3UseACM", false},
      {"MP3Encode/Channel", 1},
      {"MP3Encode/SampleRate", "44100"},
      {"MP3Encode/Bitrate", "360"},
      {"Stream/WriteWave", false},
      {"Stream/WriteEncoded", false},
  });

  // The output device's monitor is offered after the recording devices.
  const QStringList names = core.Audio->ReloadDevices();
  const int mic = static_cast<int>(names.indexOf(QRegularExpression("mic")));
  int monitor = -1;
  for (int i = 0; i < names.size(); ++i)
    if (names[i].startsWith(QStringLiteral("モニター: "))) {
      EXPECT_EQ(monitor, -1) << "one entry for the one output device";
      monitor = i;
    }
  ASSERT_GT(monitor, 0) << names.join(", ").toStdString();
  EXPECT_GT(monitor, mic) << names.join(", ").toStdString();
  EXPECT_GT(names[monitor].size(), QStringLiteral("モニター: ").size()) << "named after the output device";

  core.StartDelayedWork(monitor);
  // An idle null sink's monitor can take seconds to deliver its first block.
  ASSERT_TRUE(WaitUntilCapturing(core, 10000));

  core.Start();
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto status = icecast.SourceStatus(kMount);
        return core.OnAir->Connected() && status.has_value();
      },
      15000))
      << dialogs->shown.join('\n').toStdString() << icecast.ErrorLog().toStdString();
  EXPECT_EQ(core.OnAir->StreamKbps(), 320) << "announced to the server";
  const auto status = icecast.SourceStatus(kMount);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->value("bitrate").toVariant().toString(), "320");

  const QByteArray heard = Listen(icecast.Port(), kMount, 320000 / 8 * 3);
  const QByteArray frames = FromFirstFrame(heard, QStringLiteral("mp3"));
  EXPECT_EQ(FirstFrameKbps(frames), 320);
  EXPECT_NEAR(HeardToneHz(work, "heard.mp3", heard), 880.0, 5.0) << heard.size() << " bytes heard";

  core.Stop();
  core.Shutdown();
}
