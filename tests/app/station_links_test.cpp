// What a run without a window makes of the stored settings: every value that
// changes what goes on air, what is saved or where titles come from reaches
// the processing chain, the player, the title service, the encoder choices
// or the saver straight from settings.ini. And what the window's pages
// change is what the next run without a window loads.
#include "app/station_links.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>

#include "app/broadcast_core.h"
#include "app/settings_store.h"
#include "app/station_model.h"
#include "app/status_timers.h"
#include "app/ui/form1.h"
#include "audio/audio_system.h"
#include "audio/internal_player.h"
#include "audio/live_mute_mirror.h"
#include "audio/ui/form_effect.h"
#include "audio/ui/form_internal.h"
#include "audio/ui/form_tool.h"
#include "net/custom_meta_source.h"
#include "net/title_service.h"
#include "on_air_fixture.h"
#include "support/widget_app.h"
#include "ui/form_advance.h"
#include "ui/form_general.h"
#include "ui/prop_grid.h"

namespace {

// One row of the table below: a settings id, a value off its default, and a predicate that tells
// whether a core loaded from the file shows that value.
struct Stored {
  const char* id;
  QVariant value;  // as the model holds it
  // Must be false on a core with defaults; the test checks this before it trusts the row.
  std::function<bool(TBroadcastCore&)> reached;
};

// Writes `values` over the defaults into <home>/settings.ini.
void WriteSettings(const QString& home, const QList<std::pair<const char*, QVariant>>& values) {
  // Starts from defaults. SetValue refuses unknown ids and values of the wrong type, and the id is
  // printed so the bad row can be found.
  TStationModel model;
  for (const auto& [id, value] : values) ASSERT_TRUE(model.SetValue(QString::fromLatin1(id), value)) << id;
  // Saves the whole model, so the keys the caller didn't set are written with their defaults.
  ASSERT_TRUE(TSettingsStore(home, true).Save(model.Values()));
}

// A core with no window, using scripted dialogs, that loads <home>/settings.ini. Tests call
// Shutdown on it once they are done.
std::unique_ptr<TBroadcastCore> HeadlessCore(const QString& home) {
  auto core = std::make_unique<TBroadcastCore>(home, std::make_unique<ScriptedDialogs>());
  core->LoadSettings();
  return core;
}

class StationLinks : public ::testing::Test {
 protected:
  // Every test gets a fresh temporary home. PULSE_SERVER points at a path inside it where no
  // server runs.
  void SetUp() override {
    testenv::WidgetApp();
    // No sound server: capture runs silent, effects still attach to the device.
    qputenv("PULSE_SERVER", (home.path() + "/no-server").toLocal8Bit());
  }
  QTemporaryDir home;
};

TEST_F(StationLinks, EveryStoredValueThatMattersOnAirReachesTheCoreWithoutAWindow) {
  const QString titleFile = home.filePath("now-playing.txt");
  // Most values live in the audio chain's controls; the ones held as atomics are read with load().
  const auto c = [](TBroadcastCore& core) -> TChainControls& { return core.Audio->Controls(); };
  // The rows show the conversions on the way in. A stored player level of 6 becomes player volume
  // −6. LiveEq/6 is band index 5, because the ids count from 1. Meta/Source 5 is read as Custom.
  // Mixing/LiveNew has to reach the sink state as well as the chain.
  const std::vector<Stored> table = {
      {"MasterVolume/Level", 300, [&](TBroadcastCore& k) { return c(k).MasterVolumeTrack == 300; }},
      {"MasterVolume/Mute", true, [&](TBroadcastCore& k) { return c(k).SpeedMasterMute.load(); }},
      {"Mixing/LiveNew", -700,
       [&](TBroadcastCore& k) { return c(k).VolumeLive == -700 && k.SinkState.VolumeLivePosition == -700; }},
      {"Mixing/PlayerNew", -300, [&](TBroadcastCore& k) { return c(k).VolumePlayer == -300; }},
      {"Mixing/SkypeNew", -200, [&](TBroadcastCore& k) { return c(k).VolumeSkype == -200; }},
      {"Mixing/VMixNew", -100, [&](TBroadcastCore& k) { return c(k).VolumeVMix == -100; }},
      {"InternalSettings/Mute", true, [&](TBroadcastCore& k) { return c(k).SpeedInternalMute.load(); }},
      {"InternalSettings/PlayerLevel", 6, [&](TBroadcastCore& k) { return k.Player->GetVolume() == -6; }},
      {"InternalSettings/PlayerListenLevel", 20,
       [&](TBroadcastCore& k) { return c(k).InternalVolume == 20; }},
      {"InternalSettings/SkypeLevel", 4, [&](TBroadcastCore& k) { return c(k).ScrollDest == 4; }},
      {"InternalSettings/VMixLevel", 5, [&](TBroadcastCore& k) { return c(k).ScrollVMix == 5; }},
      {"LiveSettings/Mute", true,
       [&](TBroadcastCore& k) { return k.LiveMute->Muted() && c(k).SpeedLiveMute; }},
      {"LiveSettings/LiveLevel", -10, [&](TBroadcastCore& k) { return c(k).PreScrollBar == -10; }},
      {"LiveSettings/UseEq", true, [&](TBroadcastCore& k) { return k.Audio->LiveEq().Enabled(); }},
      {"LiveEq/6", -12, [&](TBroadcastCore& k) { return k.Audio->LiveEq().Position(5) == -12; }},
      {"Livein/UseGate", true, [&](TBroadcastCore& k) { return c(k).CheckGate.load(); }},
      {"Livein/Gate", 450, [&](TBroadcastCore& k) { return c(k).TrackGate == 450; }},
      {"Livein/UseLimitter", true, [&](TBroadcastCore& k) { return c(k).CheckLimitter.load(); }},
      {"Livein/Limitter", 30, [&](TBroadcastCore& k) { return c(k).TrackLimitter == 30; }},
      {"Livein/UseAGC", true, [&](TBroadcastCore& k) { return k.Audio->LiveAgc().Enabled(); }},
      {"Livein/Subsonic", true, [&](TBroadcastCore& k) { return c(k).SpeedSubsonic.load(); }},
      {"Meta/Source", 5, [&](TBroadcastCore& k) { return k.Titles->Source() == TMetaSource::Custom; }},
      {"Meta/AutoSend", false, [&](TBroadcastCore& k) { return !k.Titles->AutoSend(); }},
      {"Meta/CustomUseFile", true,
       [&](TBroadcastCore& k) { return k.Titles->CustomSource()->Kind == TCustomMetaKind::File; }},
      {"Meta/CustomDisable", false,
       [&](TBroadcastCore& k) { return k.Titles->CustomSource()->Kind != TCustomMetaKind::Disabled; }},
      {"Meta/File", titleFile,
       [&](TBroadcastCore& k) { return k.Titles->CustomSource()->FileName == titleFile; }},
      {"Program/Title", QStringLiteral("夜の部"),
       [&](TBroadcastCore& k) { return k.ProgramSource().Title == QStringLiteral("夜の部"); }},
      {"Server/Port", 8123, [&](TBroadcastCore& k) { return k.ProgramSource().Port == 8123; }},
      {"Stream/UseOgg", true, [&](TBroadcastCore& k) { return k.StreamChoicesSource().EncType2; }},
      {"MP3Encode/Bitrate", QStringLiteral("64"),
       [&](TBroadcastCore& k) { return k.StreamChoicesSource().EncodeBrate == "64"; }},
      {"OggEncode/Quality", 55,
       [&](TBroadcastCore& k) { return k.StreamChoicesSource().TrackQuality == 55; }},
      {"Stream/WriteWave", true,
       [&](TBroadcastCore& k) { return k.StreamChoicesSource().CheckSaveStreamWave; }},
      {"Stream/WriteFolder", home.path(),
       [&](TBroadcastCore& k) { return k.StreamChoicesSource().EditSaveStream == home.path(); }},
      {"AutoConnect/ReconnectEnable", true,
       [&](TBroadcastCore& k) { return k.StatusTimers->ReconnectSource().enabled; }},
      {"AutoConnect/ReconnectTime", 42,
       [&](TBroadcastCore& k) { return k.StatusTimers->ReconnectSource().seconds == 42; }},
  };

  // Each value is checked to be off its default first: a check that holds
  // anyway proves nothing.
  auto defaults = HeadlessCore(home.path());
  // Any row that already holds on defaults would prove nothing, so it is flagged here.
  for (const Stored& s : table) EXPECT_FALSE(s.reached(*defaults)) << s.id << " holds without being stored";
  // Releases the defaults core before the file is written and a second core loads it.
  defaults.reset();

  QList<std::pair<const char*, QVariant>> values;
  for (const Stored& s : table) values.append({s.id, s.value});
  // Writes every row at once, so one load has to deliver them all.
  WriteSettings(home.path(), values);
  auto core = HeadlessCore(home.path());
  for (const Stored& s : table) EXPECT_TRUE(s.reached(*core)) << s.id;

  // The equaliser sits on the device once capture runs, and on the next one.
  core->StartDelayedWork(0);
  // With UseEq stored as on, starting the delayed work with no delay opens capture and puts the
  // equaliser on it.
  EXPECT_TRUE(core->Audio->LiveEq().Attached());
  // Reopening the device has to put the stored effects on the new one.
  core->OpenDevice(0);
  EXPECT_TRUE(core->Audio->LiveEq().Attached());
  EXPECT_TRUE(core->Audio->LiveAgc().Attached());
  // With the equaliser and AGC both on, exactly two effects sit on the recording, so the reopen
  // left no extra copies.
  EXPECT_EQ(core->Audio->Recording()->Effects().Count(), 2u);
  core->Shutdown();
}

// The other direction: services that change a value by themselves write it back into the model
// without a window.
TEST_F(StationLinks, ServicesThatChangeAValueThemselvesAreFollowedIntoTheModel) {
  auto core = HeadlessCore(home.path());
  core->LiveMute->Toggle();  // the Pause key
  EXPECT_TRUE(core->Setting("LiveSettings/Mute").toBool());
  core->Player->SetVolume(-9);  // the player's volume over D-Bus
  // Same negation as on load: player volume −9 is stored as level 9.
  EXPECT_EQ(core->Setting("InternalSettings/PlayerLevel").toInt(), 9);
  core->Titles->SetSource(TMetaSource::Manual);
  // Manual is stored as 4, just as Custom was read from 5 in the test above.
  EXPECT_EQ(core->Setting("Meta/Source").toInt(), 4);
  core->Titles->SetAutoSend(false);
  EXPECT_FALSE(core->Setting("Meta/AutoSend").toBool());
  core->Shutdown();
}

TEST_F(StationLinks, WhatThePagesChangeIsWhatTheNextHeadlessRunLoads) {
  QFile(home.filePath("Empty.ini")).open(QIODevice::WriteOnly);  // the folder may keep settings
  {
    // A window on the same home. ConfirmClose is off, so shutting it down asks nothing.
    auto window = std::make_unique<TForm1>(home.path(), std::make_unique<ScriptedDialogs>());
    window->ConfirmClose = false;
    TBroadcastCore& core = window->Core;
    // One click turns the equaliser on, because the first test showed its default is off.
    window->FormEffect->CheckUseEq->click();
    // Index 5 is the band stored as LiveEq/6.
    window->FormEffect->EqScrollBar[5]->setValue(-9);
    window->FormEffect->SpeedLiveMute->click();
    window->FormTool->CheckGate->click();
    window->FormAdvance->VolumeLive->setValue(-640);
    // The listen scrollbar at 7 gives player volume −7, the negation seen for PlayerLevel.
    window->FormInternal->IntlPreScrollBar->setValue(7);
    window->FormGeneral->PropGrid1->SetValue(QStringLiteral("Title"), QStringLiteral("窓の番組"));
    // The core has each change at once, not only at the save.
    EXPECT_TRUE(core.Audio->LiveEq().Enabled());
    EXPECT_EQ(core.Audio->LiveEq().Position(5), -9);
    EXPECT_TRUE(core.LiveMute->Muted());
    EXPECT_TRUE(core.Audio->Controls().CheckGate.load());
    EXPECT_EQ(core.Audio->Controls().VolumeLive.load(), -640);
    EXPECT_EQ(core.Player->GetVolume(), -7);
    EXPECT_EQ(core.ProgramSource().Title, QStringLiteral("窓の番組"));

    // And the other way round: a change made outside the window shows there.
    ASSERT_TRUE(core.SetSetting("Livein/Gate", 321));
    EXPECT_EQ(window->FormTool->TrackGate->value(), 321);
    // Setting mute to false and then back to true shows the control following both ways. The last
    // value, true, is what gets saved.
    ASSERT_TRUE(core.SetSetting("LiveSettings/Mute", false));
    EXPECT_FALSE(window->FormEffect->SpeedLiveMute->isChecked());
    ASSERT_TRUE(core.SetSetting("LiveSettings/Mute", true));
    // Writes settings.ini before the window is shut down and destroyed at the end of the block, so
    // the next core reads only the file.
    window->SaveSettings();
    window->Shutdown();
  }
  // A fresh headless core on the same home. TrackGate 321 shows that changes made outside the
  // window are saved too.
  auto core = HeadlessCore(home.path());
  EXPECT_TRUE(core->Audio->LiveEq().Enabled());
  EXPECT_EQ(core->Audio->LiveEq().Position(5), -9);
  EXPECT_TRUE(core->LiveMute->Muted());
  EXPECT_TRUE(core->Audio->Controls().CheckGate.load());
  EXPECT_EQ(core->Audio->Controls().TrackGate.load(), 321);
  EXPECT_EQ(core->Audio->Controls().VolumeLive.load(), -640);
  EXPECT_EQ(core->Player->GetVolume(), -7);
  EXPECT_EQ(core->ProgramSource().Title, QStringLiteral("窓の番組"));
  core->Shutdown();
}

}  // namespace
