// The broadcast core alone, as a run without a display drives it: no
// QApplication, no widget. A tone from a private PulseAudio goes through LAME
// to a private Icecast 2, the server goes away and comes back (the core
// reconnects by itself), the main thread is held busy while a listener
// measures the gaps, and a stuck encoder does not hold up the stop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "app/broadcast_core.h"
#include "app/encoder_engine.h"
#include "app/on_air_control.h"
#include "app/silence_guard.h"
#include "app/status_timers.h"
#include "audio/audio_system.h"
#include "audio/internal_player.h"
#include "audio/live_mute_mirror.h"
#include "net/offline_relay.h"
#include "net/title_service.h"
#include <QProcess>
#include "e2e_support.h"
#include "headless_core.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"

namespace {

using namespace e2e;

// The mount is also checked by server_name, so kTitle doubles as the marker that the stream on the
// server belongs to this core.
const QString kMount = QStringLiteral("/core");
const QString kTitle = QStringLiteral("core test");

// Created at static initialisation so that a plain QCoreApplication exists before any test runs;
// the first test checks that it is not a QApplication.
[[maybe_unused]] QCoreApplication& kApp = CoreApp("test_e2e_broadcast_core");

class CoreOnAir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
    // MakeHeadlessCore fills dialogs with the scripted recorder, whose shown texts are printed
    // when going on air fails.
    core = MakeHeadlessCore(testenv::ProgramDir(), &dialogs);
    ApplySettings(*core, {
        {"Server/Server", "127.0.0.1"},      {"Server/Port", icecast.Port()},
        {"Server/Password", icecast.SourcePassword}, {"Server/Type", 0},
        {"Program/Title", kTitle},           {"Program/Mount", kMount},
        {"Program/Charset", "UTF-8"},        {"Stream/UseMP3", true},
        {"Stream/UseOgg", false},            {"Stream/UseAAC", false},
        {"Stream/MP3UseLame", true},         {"Stream/MP3UseGogo", false},
        {"Stream/MP3UseACM", false},         {"MP3Encode/Channel", 1},
        {"MP3Encode/SampleRate", "44100"},   {"MP3Encode/Bitrate", "128"},
        {"Stream/WriteWave", false},         {"Stream/WriteEncoded", false},
        {"AutoConnect/ReconnectEnable", true}, {"AutoConnect/ReconnectTime", 1},
    });
    core->StartDelayedWork(0);
    ASSERT_TRUE(WaitUntilCapturing(*core));
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
  }
  void TearDown() override { ShutDown(core); }

  bool OurStreamOnServer() const {
    const auto status = icecast.SourceStatus(kMount);
    // Both sides must agree: the core is connected and the server's mount shows this title.
    return core->OnAir->Connected() && status && status->value("server_name").toString() == kTitle;
  }
  void GoOnAir() {
    core->Start();
    ASSERT_TRUE(PumpUntil([&] { return OurStreamOnServer(); }, 15000))
        << dialogs->shown.join('\n').toStdString() << icecast.ErrorLog().toStdString();
  }
  void ExpectToneHeard(const char* name) {
    // 128000 / 8 * 2 is 32000 bytes, two seconds of a 128 kbps stream.
    const QByteArray heard = Listen(icecast.Port(), kMount, 128000 / 8 * 2);
    // The heard audio is saved under name in listened, and its measured tone must be within 5 Hz
    // of the fed 1000 Hz.
    EXPECT_NEAR(HeardToneHz(listened, QString::fromLatin1(name), heard), 1000.0, 5.0)
        << name << ": heard " << heard.size() << " bytes";
  }

  PulseDaemon pulse;
  IcecastServer icecast;
  QTemporaryDir listened;
  ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TBroadcastCore> core;
};

}  // namespace

TEST_F(CoreOnAir, StartsReconnectsAndStopsWithoutAnyWidget) {
  GoOnAir();
  ExpectToneHeard("before.mp3");

  icecast.Stop(false);
  // With the server gone, the core must drop the connection and start its reconnect countdown on
  // its own.
  ASSERT_TRUE(PumpUntil([&] { return !core->OnAir->Connected() && core->StatusTimers->ReconnectCounting(); }, 10000));
  EXPECT_TRUE(core->StatusTimers->StatusText().startsWith(QStringLiteral("切断されました")))
      << core->StatusTimers->StatusText().toStdString();
  ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
  // Once the server is back, the countdown's next attempt must put this core's stream on the mount
  // again.
  ASSERT_TRUE(PumpUntil([&] { return OurStreamOnServer(); }, 15000)) << dialogs->shown.join('\n').toStdString();
  ExpectToneHeard("after.mp3");

  core->Stop();
  EXPECT_FALSE(core->OnAir->Active());
  // Pumps for 1.5 s with no exit condition, longer than the reconnect time, so a reconnect after
  // the stop would have had time to begin.
  PumpUntil([] { return false; }, 1500);
  EXPECT_FALSE(core->StatusTimers->ReconnectCounting()) << "a manual stop never reconnects";
  EXPECT_FALSE(icecast.SourceStatus(kMount).has_value());

  // Run without a display: the application is a plain QCoreApplication and no widget exists.
  EXPECT_FALSE(QCoreApplication::instance()->inherits("QApplication"));
  EXPECT_TRUE(QApplication::allWidgets().isEmpty());
}

TEST_F(CoreOnAir, DeadAirIsWarnedOfAndEndsTheBroadcastAndSoundStartsItAgain) {
  // Two seconds below the threshold must warn once and end the broadcast, and returning sound must
  // bring it back.
  ApplySettings(*core, {{"Silence/Seconds", 2}, {"Silence/Threshold", -50}, {"Silence/Warn", true},
                        {"Silence/StopBroadcast", true}, {"Silence/StartOnSound", true}});
  QStringList warnings;
  QObject::connect(core->Silence, &TSilenceGuard::SilenceDetected, core.get(),
                   [&] { warnings << core->StatusTimers->StatusText(); });
  GoOnAir();
  ExpectToneHeard("tone.mp3");
  EXPECT_TRUE(warnings.isEmpty());

  // The cable is pulled: the source delivers digital silence.
  pulse.StopFeeding("mic");
  // Writes zeroes for two samples per frame, digital silence across the whole buffer.
  pulse.StartFeeding("mic", [](int16_t* p, size_t frames, uint64_t) { std::fill(p, p + frames * 2, int16_t{0}); });
  ASSERT_TRUE(PumpUntil([&] { return !core->OnAir->Active(); }, 20000));
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings.first().contains(QStringLiteral("無音が 2 秒続いています"))) << warnings.first().toStdString();
  EXPECT_EQ(core->StatusTimers->StatusText(), QStringLiteral("無音が続いたため放送を終了しました"));
  // A dead-air stop does not start the reconnect countdown, unlike the lost server in the first
  // test.
  EXPECT_FALSE(core->StatusTimers->ReconnectCounting()) << "a stop for dead air is not a lost connection";
  ASSERT_TRUE(PumpUntil([&] { return !icecast.SourceStatus(kMount).has_value(); }, 10000));

  // Sound again: the show goes back on air by itself.
  pulse.StopFeeding("mic");
  pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
  // StartOnSound means the returning tone must put the stream back on the server within 20 s
  // without a Start call.
  ASSERT_TRUE(PumpUntil([&] { return OurStreamOnServer(); }, 20000)) << dialogs->shown.join('\n').toStdString();
  ExpectToneHeard("again.mp3");
}

TEST_F(CoreOnAir, TheEndOfThePlayersListEndsTheBroadcastWhenChosen) {
  QTemporaryDir songs;
  QStringList files;
  for (const char* name : {"a.wav", "b.wav"}) {
    files << songs.filePath(QString::fromLatin1(name));
    QProcess ffmpeg;
    // ffmpeg's sine source makes two-second 440 Hz stereo WAV files, so the list runs out quickly.
    ffmpeg.start(testenv::FindProgram("ffmpeg"),
                 {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2", files.last()});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0);
    ASSERT_TRUE(core->Player->RegisterFile(files.last()));
  }
  ApplySettings(*core, {{"InternalSettings/StopAtListEnd", true}});
  // Continuous makes the player go on to the second entry, and StopAtListEnd makes the end of that
  // entry end the broadcast.
  core->Player->Continuous = true;
  int listEnds = 0;
  QObject::connect(core->Player, &TInternalPlayer::ListEnded, core.get(), [&] { ++listEnds; });
  GoOnAir();
  ASSERT_TRUE(core->Player->PlayEntry(0));
  // The first file ends and the second follows: still on air.
  ASSERT_TRUE(PumpUntil([&] { return core->Player->PlayIndex() == 1; }, 15000));
  EXPECT_TRUE(core->OnAir->Connected());
  ASSERT_TRUE(PumpUntil([&] { return !core->OnAir->Active(); }, 15000));
  EXPECT_EQ(listEnds, 1);
  EXPECT_EQ(core->StatusTimers->StatusText(), QStringLiteral("プレイリストの最後まで再生したため放送を終了しました"));
  EXPECT_FALSE(core->StatusTimers->ReconnectCounting());
}

TEST_F(CoreOnAir, ABusyMainThreadLeavesNoGapInTheStream) {
  GoOnAir();
  // A listener on its own thread notes when each piece of the stream arrives.
  std::mutex lock;
  std::vector<qint64> arrivals;
  std::atomic<bool> stop{false};
  QElapsedTimer clock;
  clock.start();
  // The reader has its own listener and thread, so its arrival times do not depend on the main
  // thread. Each arrival is stamped from the shared clock under the mutex.
  std::thread reader([&] {
    IcecastListener listener;
    if (!listener.Open(icecast.Port(), kMount, 5000)) return;
    while (!stop.load()) {
      const QByteArray piece = listener.ReadAtLeast(1, 500);
      if (piece.isEmpty()) continue;
      std::lock_guard<std::mutex> hold(lock);
      arrivals.push_back(clock.elapsed());
    }
  });
  PumpUntil([&] {
    std::lock_guard<std::mutex> hold(lock);
    return arrivals.size() > 5;
  }, 5000);
  // A new listener first receives a burst of buffered stream, which would hide a gap, so measuring
  // starts a second later.
  PumpUntil([] { return false; }, 1000);  // past the server's burst for a new listener

  const qint64 busyFrom = clock.elapsed();
  // Blocks the main thread for 3 s while the reader keeps recording arrivals.
  QThread::sleep(3);  // the window's thread blocked: no event is handled
  const qint64 busyTo = clock.elapsed();
  PumpUntil([] { return false; }, 1000);
  stop = true;
  reader.join();

  std::lock_guard<std::mutex> hold(lock);
  qint64 longest = 0, last = -1, during = 0;
  for (qint64 t : arrivals) {
    // Only arrivals from 500 ms before to 500 ms after the busy window count. A longest gap under
    // 1000 ms and more than 10 arrivals inside the window mean the stream kept flowing.
    if (t < busyFrom - 500 || t > busyTo + 500) continue;
    if (last >= 0) longest = std::max(longest, t - last);
    last = t;
    if (t >= busyFrom && t <= busyTo) ++during;
  }
  EXPECT_GT(during, 10) << "the stream kept arriving while the main thread was busy";
  EXPECT_LT(longest, 1000) << "longest gap " << longest << " ms";
  EXPECT_TRUE(core->OnAir->Connected());
}

TEST_F(CoreOnAir, AStuckEncoderDoesNotHoldUpTheStop) {
  GoOnAir();
  // The encoder's process is frozen with SIGSTOP, so it neither reads input nor exits until it is
  // killed.
  const pid_t encoder = core->Encoder->Pipe().Pid();
  ASSERT_GT(encoder, 0);
  ::kill(encoder, SIGSTOP);  // takes no more input and never ends by itself

  // The main thread keeps answering: a posted event runs within a second.
  QElapsedTimer stopClock;
  stopClock.start();
  // Stop is timed on its own, and a queued event posted right after it must run within a second,
  // so the main thread stays free while the encoder is ended.
  core->Stop();
  const qint64 stopCallMs = stopClock.elapsed();
  bool answered = false;
  QElapsedTimer posted;
  posted.start();
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { answered = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(PumpUntil([&] { return answered; }, 5000));
  EXPECT_LT(posted.elapsed(), 1000);
  EXPECT_LT(stopCallMs, 1000) << "the stop button returned after " << stopCallMs << " ms";
  EXPECT_FALSE(core->OnAir->Active());

  // The encoder is ended in the background within the stop's limits.
  ASSERT_TRUE(PumpUntil([&] { return !core->Encoder->Stopping(); }, 20000));
  // kill with signal 0 only tests whether the process exists; a non-zero result means it is gone.
  EXPECT_NE(::kill(encoder, 0), 0) << "the stuck encoder was ended";
  EXPECT_LT(stopClock.elapsed(), 20000);
}

TEST_F(CoreOnAir, ThePlayerIsHeardOnAirAndItsTagsBecomeTheTitle) {
  // Two tagged files of different pitch; the microphone's tone is muted.
  QTemporaryDir songs;
  // Makes a 30-second MP3 at the given pitch with artist and title tags, long enough that the
  // track is still playing while it is heard.
  const auto make = [&](const char* name, int hz, const char* artist, const char* title) {
    const QString path = songs.filePath(QString::fromLatin1(name));
    QProcess ffmpeg;
    ffmpeg.start(testenv::FindProgram("ffmpeg"),
                 {"-v", "error", "-f", "lavfi", "-i", QString("sine=frequency=%1:duration=30").arg(hz), "-ac", "2",
                  "-metadata", QString::fromUtf8(artist).prepend("artist="), "-metadata",
                  QString::fromUtf8(title).prepend("title="), "-b:a", "128k", path});
    EXPECT_TRUE(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
  };
  ASSERT_TRUE(core->Player->RegisterFile(make("first.mp3", 440, "歌手A", "最初の曲")));
  ASSERT_TRUE(core->Player->RegisterFile(make("second.mp3", 660, "歌手B", "次の曲")));
  // The microphone is muted so only the player is heard. Titles come from the player's tags and
  // are sent to the server as they change.
  core->LiveMute->SetMuted(true);
  core->Titles->SetSource(TMetaSource::Internal);
  core->Titles->SetAutoSend(true);
  GoOnAir();

  const auto titleOnServer = [&] { return SourceTitle(icecast, kMount); };
  ASSERT_TRUE(core->Player->PlayEntry(0));
  // The server title is "artist - title", taken from the tags of the playing file.
  ASSERT_TRUE(PumpUntil([&] { return titleOnServer() == QStringLiteral("歌手A - 最初の曲"); }, 10000))
      << titleOnServer().toStdString();
  const QByteArray first = Listen(icecast.Port(), kMount, 128000 / 8 * 2);
  EXPECT_NEAR(HeardToneHz(listened, "first.mp3", first), 440.0, 5.0);

  // The next track: its tone on air and its tags as the title.
  ASSERT_TRUE(core->Player->Next());
  ASSERT_TRUE(PumpUntil([&] { return titleOnServer() == QStringLiteral("歌手B - 次の曲"); }, 10000))
      << titleOnServer().toStdString();
  // Five seconds pass so that the new listener's burst holds only the second track.
  PumpUntil([] { return false; }, 5000);  // past the server's burst of what came before
  const QByteArray second = Listen(icecast.Port(), kMount, 128000 / 8 * 2);
  EXPECT_NEAR(HeardToneHz(listened, "second.mp3", second), 660.0, 5.0);
}

TEST_F(CoreOnAir, OfflineModeGoesToTheLocalRelayOnlyForEveryFormat) {
  // Free loopback ports for the local relay: one takes the source and one serves listeners.
  core->OfflineSourcePort = static_cast<quint16>(testenv::FreeLoopbackPort());
  core->OfflinePlayPort = static_cast<quint16>(testenv::FreeLoopbackPort());
  const auto stored = core->ProgramSource;
  // Wraps the stored program source so every call keeps its values but turns on offline mode.
  core->ProgramSource = [stored] {
    TProgramInfo p = stored();
    p.OfflineMode = true;  // the General page's オフラインモード
    return p;
  };
  const struct {
    const char* name;
    bool ogg, aac;
  } formats[] = {{"mp3", false, false}, {"ogg", true, false}, {"aac", false, true}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    // Each round enables exactly one of MP3, Ogg and AAC.
    core->SetSetting("Stream/UseMP3", !f.ogg && !f.aac);
    core->SetSetting("Stream/UseOgg", f.ogg);
    core->SetSetting("Stream/UseAAC", f.aac);
    core->SetSetting("AACEncode/Type", 1);  // LC
    core->SetSetting("AACEncode/Bitrate", "64");
    core->Start();
    ASSERT_TRUE(PumpUntil([&] { return core->OnAir->Connected(); }, 15000)) << dialogs->shown.join('\n').toStdString();
    ASSERT_NE(core->OfflineRelay(), nullptr);

    // An independent player decodes what the relay plays out.
    const QString heard = listened.filePath(QString("offline-%1.wav").arg(f.name));
    std::atomic<bool> done{false};
    // ffmpeg reads 3 s from the relay's play port on its own thread while the main thread keeps
    // pumping events; the thread is joined only once ffmpeg is done.
    std::thread player([&] {
      QProcess ffmpeg;
      ffmpeg.start(testenv::FindProgram("ffmpeg"),
                   {"-v", "error", "-y", "-i", QString("http://127.0.0.1:%1/").arg(core->OfflinePlayPort), "-t", "3",
                    "-ac", "1", "-ar", "44100", heard});
      ffmpeg.waitForFinished(30000);
      done = true;
    });
    PumpUntil([&] { return done.load(); }, 40000);
    player.join();
    EXPECT_NEAR(audioprobe::ToneFrequency(audioprobe::DecodeMono(heard)), 1000.0, 5.0);

    core->Stop();
    // The relay exists only while on air, and the encoder must finish stopping before the next
    // format starts.
    EXPECT_EQ(core->OfflineRelay(), nullptr) << "the relay is freed with the broadcast";
    ASSERT_TRUE(PumpUntil([&] { return !core->Encoder->Stopping(); }, 15000));
  }
  // The configured server never saw a source.
  EXPECT_FALSE(icecast.SourceStatus(kMount).has_value());
  // There is no mount status and no source line in the server's error log: offline mode never
  // contacted the configured server.
  EXPECT_FALSE(icecast.ErrorLog().contains("source"));
}
