// One broadcast to several real Icecast 2 servers: each listener hears the
// show, a server that goes away leaves the others and the saved file alone
// and comes back by its own reconnect, whichever server it is.
#include <gtest/gtest.h>

#include <QDir>

#include "app/broadcast_core.h"
#include "app/encoder_engine.h"
#include "app/on_air_control.h"
#include "app/server_link.h"
#include "app/server_set.h"
#include "app/station_bus.h"
#include "net/title_service.h"
#include "e2e_support.h"
#include "headless_core.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"

namespace {

using namespace e2e;

[[maybe_unused]] QCoreApplication& kApp = CoreApp("test_e2e_several_servers");

const QString kTitle = QStringLiteral("several");

class SeveralServers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    for (IcecastServer* s : {&first, &second}) ASSERT_TRUE(s->Start()) << s->Error().toStdString();
    core = MakeHeadlessCore(testenv::ProgramDir(), &dialogs);
    ApplySettings(*core, {
        {"Server/Server", "127.0.0.1"},  {"Server/Port", first.Port()},
        {"Server/Password", first.SourcePassword}, {"Server/Type", 0},
        {"Program/Title", kTitle},       {"Program/Mount", "/main"},
        {"Program/Charset", "UTF-8"},    {"MP3Encode/Channel", 1},
        {"MP3Encode/SampleRate", "44100"}, {"MP3Encode/Bitrate", "128"},
        {"Stream/MP3UseLame", true},     {"Stream/MP3UseGogo", false}, {"Stream/MP3UseACM", false},
        {"Stream/WriteWave", false},     {"Stream/WriteEncoded", true},
        {"Stream/WriteFolder", saves.path()},
        {"AutoConnect/ReconnectEnable", true}, {"AutoConnect/ReconnectTime", 1},
        {"Server2/Enabled", true},       {"Server2/Server", "127.0.0.1"},
        {"Server2/Port", second.Port()}, {"Server2/Password", second.SourcePassword},
        {"Server2/Mount", "/backup"},
    });
    core->StartDelayedWork(0);
    ASSERT_TRUE(WaitUntilCapturing(*core));
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
  }
  void TearDown() override { ShutDown(core); }

  static bool OnServer(const IcecastServer& s, const QString& mount) {
    const auto status = s.SourceStatus(mount);
    return status && status->value("server_name").toString() == kTitle;
  }
  TServerLink* Backup() const { return core->Servers->Links().value(0); }
  bool BackupOnAir() const { return Backup() && Backup()->Phase() == TServerLink::TPhase::OnAir; }
  // A listener of `mount` for two seconds hears the tone (MP3 or Ogg).
  void ExpectToneHeard(const IcecastServer& s, const QString& mount, const QString& name, int kbps) {
    const QByteArray heard = Listen(s.Port(), mount, kbps * 1000 / 8 * 2);
    const QString codec = name.endsWith(".ogg") ? QStringLiteral("vorbis") : QStringLiteral("mp3");
    const auto pcm = audioprobe::DecodeMono(SaveTo(listened, name, FromFirstFrame(heard, codec)));
    EXPECT_GT(pcm.size(), 44100u) << name.toStdString() << ": heard " << heard.size() << " bytes\n"
                                  << s.ErrorLog().right(3000).toStdString();
    EXPECT_NEAR(audioprobe::ToneFrequency(pcm), 1000.0, 5.0) << name.toStdString();
  }
  QString SavedFile() const {
    const QStringList found = QDir(saves.path()).entryList(QDir::Files);
    return found.size() == 1 ? QDir(saves.path()).filePath(found.first()) : QString();
  }

  PulseDaemon pulse;
  IcecastServer first, second;
  QTemporaryDir listened, saves;
  ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TBroadcastCore> core;
};

}  // namespace

// Ogg: a server that joins in the middle needs the stream's header pages, so
// this is the harder case for a server that comes back.
TEST_F(SeveralServers, EitherServerGoesAwayAndComesBackWhileTheOtherAndTheRecordingGoOn) {
  ApplySettings(*core, {{"Stream/UseOgg", true}, {"OggEncode/Quality", 0.1}});
  core->Start();
  ASSERT_TRUE(PumpUntil([&] { return core->OnAir->Connected() && BackupOnAir(); }, 15000))
      << dialogs->shown.join('\n').toStdString();
  const QString mainMount = core->OnAir->Program.Mount;  // the engine adds ".ogg"
  ASSERT_TRUE(PumpUntil([&] { return OnServer(first, mainMount) && OnServer(second, "/backup"); }, 10000));
  ExpectToneHeard(first, mainMount, "first.ogg", 64);
  ExpectToneHeard(second, "/backup", "second.ogg", 64);

  // The further server goes away: the broadcast goes on, the link counts down
  // and comes back once the server is there again; its listener hears it.
  second.Stop(false);
  ASSERT_TRUE(PumpUntil([&] { return Backup()->Phase() == TServerLink::TPhase::Reconnecting; }, 15000));
  EXPECT_TRUE(core->OnAir->Connected());
  EXPECT_FALSE(Backup()->Reason().isEmpty());
  const auto rows = core->Servers->Statuses();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].phase, "on-air");
  EXPECT_EQ(rows[1].phase, "reconnecting");
  ASSERT_TRUE(second.Start()) << second.Error().toStdString();
  ASSERT_TRUE(PumpUntil([&] { return BackupOnAir() && OnServer(second, "/backup"); }, 20000));
  ExpectToneHeard(second, "/backup", "second-again.ogg", 64);

  // The General page's server goes away: the further one carries the show,
  // nothing is shown to the user as an end, and the first comes back.
  first.Stop(false);
  ASSERT_TRUE(PumpUntil([&] { return core->Servers->Statuses().value(0).phase != "on-air"; }, 15000));
  EXPECT_TRUE(core->OnAir->Active());
  EXPECT_FALSE(core->StatusTimers->ReconnectCounting()) << "only that server reconnects, not the broadcast";
  ExpectToneHeard(second, "/backup", "second-alone.ogg", 64);
  ASSERT_TRUE(first.Start()) << first.Error().toStdString();
  ASSERT_TRUE(PumpUntil([&] { return core->OnAir->Connected() && OnServer(first, mainMount); }, 20000));
  ExpectToneHeard(first, mainMount, "first-again.ogg", 64);
  EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->shown.join('\n').toStdString();

  // One recording all along: one file, decodable from start to end.
  core->Stop();
  ASSERT_TRUE(PumpUntil([&] { return !core->Encoder->Stopping(); }, 15000));
  const QString saved = SavedFile();
  ASSERT_FALSE(saved.isEmpty()) << QDir(saves.path()).entryList(QDir::Files).join(',').toStdString();
  const auto pcm = audioprobe::DecodeMono(saved);
  EXPECT_GT(pcm.size(), 44100u * 10) << "the saved file holds the whole broadcast";
  EXPECT_NEAR(audioprobe::ToneFrequency(pcm), 1000.0, 5.0);
}

// A further server that refuses the source never holds up the others, and a
// title goes to every server on air.
TEST_F(SeveralServers, ARefusingServerWaitsAloneAndTitlesReachEveryServerOnAir) {
  IcecastServer third;
  ASSERT_TRUE(third.Start()) << third.Error().toStdString();
  ApplySettings(*core, {{"Server3/Enabled", true}, {"Server3/Server", "127.0.0.1"}, {"Server3/Port", third.Port()},
                        {"Server3/Password", "wrong"}, {"Server3/Mount", "/third"},
                        {"Server4/Enabled", false}, {"Server4/Server", "127.0.0.1"}, {"Server4/Port", 1}});
  core->Start();
  ASSERT_TRUE(PumpUntil([&] { return core->OnAir->Connected() && BackupOnAir(); }, 15000))
      << dialogs->shown.join('\n').toStdString();
  ASSERT_EQ(core->Servers->Links().size(), 2) << "the switched-off slot is not used";
  TServerLink* refused = core->Servers->Links()[1];
  // Refused on every try (it may also meet the server between tries).
  EXPECT_TRUE(PumpUntil([&] { return refused->Reason().contains("401"); }, 10000)) << refused->Reason().toStdString();
  EXPECT_NE(refused->Phase(), TServerLink::TPhase::OnAir);
  EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->shown.join('\n').toStdString();
  ExpectToneHeard(first, "/main", "first.mp3", 128);
  ExpectToneHeard(second, "/backup", "second.mp3", 128);

  const QString title = QStringLiteral("夜の部 次の曲");
  core->Titles->SetSource(TMetaSource::Manual);
  core->Titles->SetTitle(title);
  core->Titles->SendMeta();
  EXPECT_TRUE(
      PumpUntil([&] { return SourceTitle(first, "/main") == title && SourceTitle(second, "/backup") == title; }, 10000));
  // What the station interface reports, server by server.
  TStationBus bus(*core, *core->State, QDBusConnection(QStringLiteral("no bus")));
  const QVariantList rows = bus.Servers();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toMap().value("label").toString(), QStringLiteral("127.0.0.1:%1/main").arg(first.Port()));
  EXPECT_EQ(rows[1].toMap().value("state").toString(), "on-air");
  EXPECT_GT(rows[1].toMap().value("bytesSent").toULongLong(), 0u);
  EXPECT_NE(rows[2].toMap().value("state").toString(), "on-air");
  EXPECT_TRUE(rows[2].toMap().value("reason").toString().contains("401"));
}

// The General page's server is down when the show starts: the further one
// takes the broadcast, and the first joins once it is there.
TEST_F(SeveralServers, AStartGoesOnAirOnTheFurtherServerWhenTheFirstIsDown) {
  first.Stop(false);
  core->Start();
  ASSERT_TRUE(PumpUntil([&] { return BackupOnAir() && OnServer(second, "/backup"); }, 20000))
      << dialogs->shown.join('\n').toStdString();
  EXPECT_TRUE(core->OnAir->Active());
  EXPECT_FALSE(core->OnAir->Connected());
  EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->shown.join('\n').toStdString();
  EXPECT_NE(core->Servers->Statuses().value(0).phase, "on-air");
  EXPECT_TRUE(core->StatusTimers->StatusNote.contains(QStringLiteral("127.0.0.1:%1/main").arg(first.Port())))
      << core->StatusTimers->StatusNote.toStdString();
  ExpectToneHeard(second, "/backup", "second.mp3", 128);

  ASSERT_TRUE(first.Start()) << first.Error().toStdString();
  ASSERT_TRUE(PumpUntil([&] { return core->OnAir->Connected() && OnServer(first, "/main"); }, 20000));
  ExpectToneHeard(first, "/main", "first.mp3", 128);
  EXPECT_TRUE(core->StatusTimers->StatusNote.isEmpty());
}
