// Going on air with each encoder: a tone fed into a private PulseAudio source
// goes through the capture chain and the encoder program to a private Icecast
// 2, where a listener hears it; the saved files hold what was broadcast. A
// sound pad reaches the listener the same way.
#include <gtest/gtest.h>

#include "support/event_pump.h"

#include "e2e_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <atomic>
#include <thread>

#include "app/broadcast_core.h"
#include "net/title_service.h"
#include "app/dialog_service.h"
#include "app/encoder_engine.h"
#include "app/on_air_control.h"
#include "app/ui/form1.h"
#include "audio/audio_system.h"
#include "audio/sound_pad.h"
#include "audio/tone_files.h"
#include "audio/ui/form_sound.h"
#include "encode/ui/form_stream.h"
#include "support/audio_probe.h"
#include "support/icecast_server.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"
#include "support/widget_app.h"
#include "ui/form_general.h"
#include "ui/prop_grid.h"

namespace {

using namespace e2e;

// One encoder case. `name` labels the trace, the mount and the listened file. `choose` sets the
// stream form. `codec`, `sampleRate` and `channels` are what probing both the heard and the saved
// stream must report, and `ext` picks the saved encoded file.
struct Broadcast {
  const char* name;
  std::function<void(TFormStream&)> choose;
  const char* codec;
  int sampleRate;
  int channels;
  int kbps;          // for how many bytes make three seconds
  const char* ext;
};

// Each test gets a private PulseAudio and Icecast, and a window already capturing with the
// settings aimed at that server. TearDown ends any broadcast still connected before shutting the
// window down.
class Broadcasting : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
    OpenWindow(testenv::ProgramDir());
  }
  // A second call replaces the running window, shutting the old one down first, so a test can
  // reopen the program on another program directory against the same servers and save folder.
  void OpenWindow(const QString& programDir) {
    if (window) {
      window->Shutdown();
      window.reset();
    }
    auto scripted = std::make_unique<ScriptedDialogs>();
    dialogs = scripted.get();
    window = std::make_unique<TForm1>(programDir, std::move(scripted));
    window->ConfirmClose = false;
    // Settings are written only after capture runs, because the window is not usable as a source
    // before that; the wait allows 5 s.
    ASSERT_TRUE(PumpUntil(
        [&] {
          return window->Audio->Recording() &&
                 window->Audio->Recording()->CurrentState() == TRecordDevice::State::Capturing;
        },
        5000));
    // The pulse daemon outlives the window, so the 1000 Hz tone is started once and keeps feeding
    // across reopenings.
    if (!feeding) pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
    feeding = true;
    TFormGeneral* g = window->FormGeneral;
    g->EditServer->setEditText("127.0.0.1");
    g->SpinPort->setValue(icecast.Port());
    g->EditPassword->setText(icecast.SourcePassword);
    // The slash in the title must not become a path separator: the saved-file check expects the
    // name to begin with a full-width slash instead.
    g->PropGrid1->SetValue("Title", "テスト/放送");
    TFormStream* s = window->FormStream;
    s->CheckSaveStreamWave->setChecked(true);
    s->CheckSaveStreamMP3->setChecked(true);
    s->EditSaveStream->setText(saves.path());
  }
  void TearDown() override {
    if (window) {
      if (window->OnAir->Connected()) window->BitFinalClick();
      window->Shutdown();
      window.reset();
    }
  }

  QString SavedFile(const QString& suffix) const {
    // QDir::Time sorts the newest first, so with several matches the most recently written file is
    // taken; an empty string means nothing matched.
    const QStringList found = QDir(saves.path()).entryList({"*" + suffix}, QDir::Files, QDir::Time);
    return found.isEmpty() ? QString() : saves.filePath(found.first());
  }
  // Run before each case so that SavedFile can only find the files written by that case.
  void ClearSaves() {
    for (const QString& f : QDir(saves.path()).entryList(QDir::Files)) QFile::remove(saves.filePath(f));
  }

  PulseDaemon pulse;
  IcecastServer icecast;
  QTemporaryDir saves;
  QTemporaryDir listened;
  // Not owned: the window owns the ScriptedDialogs, and OpenWindow repoints this at each new one.
  ScriptedDialogs* dialogs = nullptr;
  bool feeding = false;
  std::unique_ptr<TForm1> window;
};

}  // namespace

TEST_F(Broadcasting, EachEncoderIsHeardByAListenerAndSavedWhole) {
  const Broadcast cases[] = {
      {"lame", [](TFormStream& s) {
         s.EncType1->setChecked(true);
         s.SpeedLame->click();
         s.EncodeChannel->setCurrentIndex(1);
         s.EncodeSRate->setCurrentText("44100");
         s.EncodeBrate->setCurrentText("128");
       }, "mp3", 44100, 2, 128, ".mp3"},
      {"gogo", [](TFormStream& s) {
         s.EncType1->setChecked(true);
         s.SpeedGogo->click();
         s.EncodeChannel->setCurrentIndex(0);
         s.EncodeSRate->setCurrentText("22050");
         s.EncodeBrate->setCurrentText("48");
       }, "mp3", 22050, 1, 48, ".mp3"},
      {"ogg", [](TFormStream& s) {
         s.EncType2->setChecked(true);
         s.TrackQuality->setValue(30);
       }, "vorbis", 44100, 2, 112, ".ogg"},
      {"aac", [](TFormStream& s) {
         s.EncType3->setChecked(true);
         s.ComboAACBit->setCurrentText("64");
         s.ComboAACType->setCurrentText("LC");
       }, "aac", 44100, 2, 64, ".aac"},
      {"opus", [](TFormStream& s) {
         s.EncType4->setChecked(true);
         s.ComboOpusBit->setCurrentText("64");
       }, "opus", 48000, 2, 64, ".opus"},
      // Lossless: the half-scale tone packs to about 210 kbit/s.
      {"flac", [](TFormStream& s) {
         s.EncType5->setChecked(true);
         s.ComboFlacLevel->setCurrentText("5");
       }, "flac", 44100, 2, 210, ".oga"},
  };
  // All cases run in one window and against one server. Each case gets its own mount, so a
  // server-side source left from the previous case cannot be mistaken for this one.
  for (const Broadcast& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSaves();
    const QString mount = QString("/e2e-%1").arg(c.name);
    window->FormGeneral->PropGrid1->SetValue("Mount", mount);
    c.choose(*window->FormStream);
    window->BitStartClick();
    // The result is not asserted here; the Connected check below fails instead and prints every
    // dialog the start showed.
    testenv::PumpUntil([&] { return !window->OnAir->Starting(); }, 15000);
    ASSERT_TRUE(window->OnAir->Connected()) << dialogs->shown.join('\n').toStdString();
    // An Ogg stream goes to the mount with ".ogg".
    const QString sentTo = window->FormGeneral->PropGrid1->Value("Mount");
    ASSERT_TRUE(PumpUntil([&] { return icecast.SourceStatus(sentTo).has_value(); }, 5000)) << sentTo.toStdString();

    // A title change while a listener is reading: an Ogg listener's decoder
    // must go on through it.
    const bool ogg = sentTo.endsWith(".ogg");
    // The metadata count is taken before the title change, so the later wait proves that this
    // change, sent one second into listening, reached the server.
    const int metaBefore = icecast.AccessLogCount("/admin/metadata");
    QTimer::singleShot(1000, window.get(), [&] {
      window->Core.Titles->SetTitle(QStringLiteral("曲名が変わりました"));
      window->Core.Titles->SendMeta();
    });
    // Three seconds of stream at the case's rate, for example 128 × 1000 / 8 × 3 = 48000 bytes for
    // LAME. The listener reads on its own thread while this one keeps pumping events, so the timer
    // and the encoder still run.
    const QByteArray heard = Listen(icecast.Port(), sentTo, c.kbps * 1000 / 8 * 3);
    EXPECT_TRUE(PumpUntil([&] { return icecast.AccessLogCount("/admin/metadata") > metaBefore; }, 5000));
    window->BitFinalClick();
    ASSERT_FALSE(window->OnAir->Connected());
    // The encoder ends in the background, and its last frames reach the file then.
    ASSERT_TRUE(PumpUntil([&] { return !window->Encoder->Stopping(); }, 15000));
    const uint64_t produced = window->Encoder->LastOutputBytes();

    // For MP3 and AAC, the heard bytes are cut to the first run of four chained frames, because
    // the listener joined mid-stream. Other codecs are saved as received.
    const QString heardPath = SaveTo(listened, QString("%1%2").arg(c.name, c.ext), FromFirstFrame(heard, c.codec));
    const auto info = audioprobe::Probe(heardPath);
    EXPECT_EQ(info.value("codec_name"), c.codec);
    EXPECT_EQ(info.value("sample_rate").toInt(), c.sampleRate);
    EXPECT_EQ(info.value("channels").toInt(), c.channels);
    const auto heardPcm = audioprobe::DecodeMono(heardPath);
    EXPECT_NEAR(audioprobe::ToneFrequency(heardPcm), 1000.0, 5.0);
    // About three seconds came; the decoder read all of it, across the title change.
    if (ogg) EXPECT_GT(heardPcm.size(), 44100u * 5 / 2);

    const QString encoded = SavedFile(c.ext);
    ASSERT_FALSE(encoded.isEmpty());
    EXPECT_TRUE(QFileInfo(encoded).fileName().startsWith("テスト／放送 ("));
    // Equal sizes show that the frames produced after going off air were still written to the
    // file.
    EXPECT_EQ(static_cast<uint64_t>(QFileInfo(encoded).size()), produced);
    const auto saved = audioprobe::Probe(encoded);
    EXPECT_EQ(saved.value("channels").toInt(), c.channels);
    EXPECT_EQ(saved.value("sample_rate").toInt(), c.sampleRate);
    EXPECT_NEAR(audioprobe::ToneFrequency(audioprobe::DecodeMono(encoded)), 1000.0, 5.0);

    const QString wave = SavedFile(".wav");
    ASSERT_FALSE(wave.isEmpty());
    const qint64 waveSize = QFileInfo(wave).size();
    // The 44 assumes a plain WAV header; 176400 is one second of 44100 Hz, 16-bit stereo (44100 ×
    // 2 × 2). The next check requires whole 4-byte stereo frames.
    EXPECT_GT(waveSize, 44 + 176400);
    EXPECT_EQ((waveSize - 44) % 4, 0);
    EXPECT_EQ(audioprobe::Probe(wave).value("codec_name"), "pcm_s16le");
    // Uncompressed PCM is held to a tighter 2 Hz tolerance than the encoded streams.
    EXPECT_NEAR(audioprobe::ToneFrequency(audioprobe::DecodeMono(wave)), 1000.0, 2.0);
  }
}

TEST_F(Broadcasting, BytesEncodedAfterTheServerWentAwayAreStillSaved) {
  window->FormGeneral->PropGrid1->SetValue("Mount", "/gone");
  window->FormStream->SpeedLame->click();
  window->FormStream->EncodeChannel->setCurrentIndex(1);
  window->FormStream->EncodeBrate->setCurrentText("128");
  window->BitStartClick();
  testenv::PumpUntil([&] { return !window->OnAir->Starting(); }, 15000);
  ASSERT_TRUE(window->OnAir->Connected()) << dialogs->shown.join('\n').toStdString();
  // The wait lets at least 20000 encoded bytes build up before the server is killed, so the file
  // check below has something to compare.
  ASSERT_TRUE(PumpUntil([&] { return window->Encoder->Pipe().OutputBytes() > 20000; }, 8000));

  icecast.Stop();
  // The lost server ends the broadcast through the error path.
  ASSERT_TRUE(PumpUntil([&] { return !window->OnAir->Connected(); }, 15000));
  // The predicate is always false, so this just runs the event loop for 300 ms after the broadcast
  // drops.
  PumpUntil([] { return false; }, 300);
  ASSERT_TRUE(PumpUntil([&] { return !window->Encoder->Stopping(); }, 15000));
  const QString encoded = SavedFile(".mp3");
  ASSERT_FALSE(encoded.isEmpty());
  // The count is read after the encoder has stopped, so it includes bytes encoded after the
  // connection was lost, which only the file received.
  const uint64_t produced = window->Encoder->LastOutputBytes();
  EXPECT_GT(produced, 20000u);
  EXPECT_EQ(static_cast<uint64_t>(QFileInfo(encoded).size()), produced);
  EXPECT_EQ(audioprobe::Probe(encoded).value("codec_name"), "mp3");
  EXPECT_FALSE(window->Encoder->Pipe().Running());
}

TEST_F(Broadcasting, HeAacAndAMissingEncoderNeverGoOnAirSilently) {
  window->FormGeneral->PropGrid1->SetValue("Mount", "/refused");
  TFormStream* s = window->FormStream;
  s->EncType3->setChecked(true);
  // HE-AAC is refused at start with a message naming it. The empty save folder shows nothing was
  // recorded for the refused start.
  s->ComboAACType->setCurrentText("HE");
  window->BitStartClick();
  EXPECT_FALSE(window->OnAir->Connected());
  ASSERT_FALSE(dialogs->shown.isEmpty());
  EXPECT_TRUE(dialogs->shown.last().contains("HE-AAC")) << dialogs->shown.last().toStdString();
  EXPECT_TRUE(QDir(saves.path()).isEmpty());

  // A program directory whose LAME disappears after start-up.
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkdir("encoder"));
  ASSERT_TRUE(QFile::copy(testenv::ProgramDir() + "/Messages.ini", home.filePath("Messages.ini")));
  // Only LAME is copied into this home, so the form enables LAME and not Gogo, which shows encoder
  // availability is read from the program directory.
  ASSERT_TRUE(QFile::copy(testenv::ProgramDir() + "/encoder/lame", home.filePath("encoder/lame")));
  OpenWindow(home.path());
  ASSERT_TRUE(window->FormStream->SpeedLame->isEnabled());
  EXPECT_FALSE(window->FormStream->SpeedGogo->isEnabled());
  // LAME is removed only after the window has enabled it, so the failure must come from launching
  // the encoder at start.
  QFile::remove(home.filePath("encoder/lame"));
  window->FormGeneral->PropGrid1->SetValue("Mount", "/nolame");
  window->FormStream->EncType1->setChecked(true);
  window->BitStartClick();
  // The wait ends once the start has fully settled; the checks below decide the outcome.
  PumpUntil([&] { return !window->OnAir->Starting() && !window->OnAir->Active(); }, 5000);
  EXPECT_FALSE(window->OnAir->Connected());
  EXPECT_TRUE(dialogs->shown.join('\n').contains("エンコーダを起動できません")) << dialogs->shown.join('\n').toStdString();
}

// A pad goes on air out of the box: with the live input silent, a listener of
// the server hears the pad's tone while it still plays on the output device.
TEST_F(Broadcasting, APadIsHeardByAListener) {
  // A home of its own with LAME and a 2000 Hz tone file under sound, so the pad's pitch cannot be
  // confused with the 1000 Hz live tone.
  QTemporaryDir home;
  for (const char* sub : {"encoder", "sound"}) ASSERT_TRUE(QDir(home.path()).mkdir(sub));
  ASSERT_TRUE(QFile::copy(testenv::ProgramDir() + "/Messages.ini", home.filePath("Messages.ini")));
  ASSERT_TRUE(QFile::copy(testenv::ProgramDir() + "/encoder/lame", home.filePath("encoder/lame")));
  ASSERT_TRUE(tonefiles::Make(home.filePath("sound/jingle.wav"), 2000, 30.0));
  OpenWindow(home.path());
  pulse.StopFeeding("mic");
  // The live input now sends silence: frames × 2 samples, stereo, each zero. Any tone the listener
  // hears must therefore come from the pad.
  pulse.StartFeeding("mic", [](int16_t* s, size_t frames, uint64_t) { std::fill(s, s + frames * 2, 0); });

  window->FormGeneral->PropGrid1->SetValue("Mount", "/pad");
  TFormStream* s = window->FormStream;
  s->EncType1->setChecked(true);
  s->SpeedLame->click();
  s->EncodeChannel->setCurrentIndex(1);
  s->EncodeSRate->setCurrentText("44100");
  s->EncodeBrate->setCurrentText("128");
  window->BitStartClick();
  testenv::PumpUntil([&] { return !window->OnAir->Starting(); }, 15000);
  ASSERT_TRUE(window->OnAir->Connected()) << dialogs->shown.join('\n').toStdString();
  ASSERT_TRUE(PumpUntil([&] { return icecast.SourceStatus("/pad").has_value(); }, 5000));

  TFormSound* sound = window->FormSound;
  sound->FormShow();
  // At least one file must be listed; the first entry is selected before pad 1 is loaded and
  // played.
  ASSERT_GE(sound->SoundSet[0].ComboBox->count(), 1);
  sound->SoundSet[0].ComboBox->setCurrentIndex(0);
  sound->ComboBoxChange(1);
  sound->PlayClick(1);
  EXPECT_TRUE(sound->Pad(1).Playing());  // on the output device, for the DJ
  // The server hands a new listener its last few seconds first: let them be the pad's.
  testenv::PumpFor(5000);
  // 128000 / 8 × 3 = 48000 bytes, three seconds at 128 kbit/s.
  const QByteArray heard = Listen(icecast.Port(), "/pad", 128000 / 8 * 3);
  // The pad tone is checked within 10 Hz of 2000.
  EXPECT_NEAR(HeardToneHz(listened, "pad.mp3", heard), 2000.0, 10.0);
  // Listening must not have stopped the pad; it is still playing on the output device.
  EXPECT_TRUE(sound->Pad(1).Playing());
}
