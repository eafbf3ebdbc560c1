// The Internal page over a real player and mixers: the playlist by drop and
// buttons, transport and the position tick, gains, the call-audio receiver
// on a real socket, and the virtual mix when its library is missing. (The
// virtual mix with the real library is tested in tests/orrin.)
#include "audio/ui/form_internal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSlider>
#include <QTableView>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>

#include "audio/audio_system.h"
#include "audio/internal_player.h"
#include "audio/live_mute_mirror.h"
#include "audio/skype_receiver.h"
#include "audio/ui/dialog_select_loopback.h"
#include "audio/virtual_mix.h"
#include "support/audio_probe.h"
#include "support/event_pump.h"
#include "support/test_env.h"
#include "support/widget_app.h"
#include "tone_files.h"

namespace {

class FormInternalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    qputenv("PULSE_SERVER", (dir.path() + "/no-server").toLocal8Bit());
    audio = std::make_unique<TAudioSystem>();
    mirror = std::make_unique<TLiveMuteMirror>(audio->Controls());
    player = std::make_unique<TInternalPlayer>(audio->MixerOfInternal(), audio->Controls());
    dialog = std::make_unique<TDialogSelectLoopback>();
    // An empty program folder: no loopback library.
    page = std::make_unique<TFormInternal>(*audio, *mirror, *player, *dialog, dir.path());
    page->resize(900, 480);
  }
  QString File(const QString& name, double hz, double seconds, const QStringList& tags = {}) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(tonefiles::Make(path, hz, seconds, 44100, 2, tags));
    return path;
  }
  void Drop(const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QWidget* target = page->ListView1->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }
  QString Cell(int row, int column) { return page->ListView1->model()->index(row, column).data().toString(); }
  // Reads the internal mixer as the chain would, until the open file ends.
  void DrainPlayer() {
    std::vector<int16_t> block(4410 * 2);
    for (int i = 0; i < 100 && !player->StreamEnded(); ++i)
      audio->MixerOfInternal().GetData(block.data(), block.size() * 2);
  }
  QTemporaryDir dir;
  std::unique_ptr<TAudioSystem> audio;
  std::unique_ptr<TLiveMuteMirror> mirror;
  std::unique_ptr<TInternalPlayer> player;
  std::unique_ptr<TDialogSelectLoopback> dialog;
  std::unique_ptr<TFormInternal> page;
};

}  // namespace

TEST_F(FormInternalTest, PlaylistTransportAndPositionTick) {
  const QString a = File("a.mp3", 440, 1.2, {"title=朝", "artist=A"});
  QDir(dir.path()).mkpath("folder/deeper");
  File("folder/c.ogg", 660, 0.5);
  File("folder/b.wav", 550, 0.5);
  File("folder/deeper/x.wav", 550, 0.5);
  Drop({a, dir.filePath("folder")});
  ASSERT_EQ(page->ListView1->model()->rowCount(), 3);
  EXPECT_EQ(Cell(0, 0), QStringLiteral("朝"));
  EXPECT_EQ(Cell(0, 1), "A");
  EXPECT_EQ(Cell(0, 2), "0:00:01");
  EXPECT_EQ(Cell(1, 0), "b");  // folder files by name, without a title tag
  EXPECT_EQ(Cell(2, 0), "c");

  // Nothing selected: play does nothing.
  page->ToolPlay->click();
  EXPECT_FALSE(player->HasStream());
  page->ListView1->selectRow(0);
  page->ToolDown->click();
  EXPECT_EQ(page->SelectedRow(), 1);
  EXPECT_EQ(Cell(1, 0), QStringLiteral("朝"));
  page->ToolUp->click();
  EXPECT_EQ(page->SelectedRow(), 0);
  page->ToolPlay->click();
  EXPECT_EQ(page->EditSongData->text(), QStringLiteral("朝 (A)"));
  EXPECT_EQ(audio->MixerOfInternal().ChannelCount(), 1u);
  EXPECT_TRUE(audio->Controls().InternalPlaying.load());
  page->ToolIntlStop->click();
  EXPECT_EQ(audio->MixerOfInternal().ChannelCount(), 0u);
  page->ToolIntlPlay->click();
  EXPECT_EQ(audio->MixerOfInternal().ChannelCount(), 1u);

  page->Timer2Timer();
  EXPECT_EQ(page->TimeLabel->text(), "00:00");
  EXPECT_EQ(page->YTrackBar1->maximum(), int(player->GetMax() / 4));
  // Seek by the bar: a second in.
  page->YTrackBar1->setValue(44100);
  page->YTrackBar1MouseUp();
  page->Timer2Timer();
  EXPECT_EQ(page->TimeLabel->text(), "00:01");

  page->ToolCont->click();
  DrainPlayer();
  page->Timer2Timer();  // the end: continuous play goes to entry 1
  EXPECT_EQ(player->PlayIndex(), 1);
  EXPECT_EQ(page->EditSongData->text(), "b ()");
  page->ToolIntlNextClick();
  EXPECT_EQ(player->PlayIndex(), 2);
  page->ToolIntlNextClick();  // no entry 3: nothing changes
  EXPECT_EQ(player->PlayIndex(), 2);
  page->ToolIntlPrevClick();
  EXPECT_EQ(player->PlayIndex(), 1);

  page->ListView1->selectRow(2);
  page->ToolDelete->click();
  EXPECT_EQ(page->ListView1->model()->rowCount(), 2);
}

TEST_F(FormInternalTest, GainsMutesAndTheDisabledLinks) {
  auto& c = audio->Controls();
  page->IntlPreScrollBar->setValue(12);
  EXPECT_EQ(c.IntlPreScrollBar.load(), 12);
  EXPECT_EQ(player->GetVolume(), -12);
  page->BitIntlPreN->click();
  EXPECT_EQ(c.IntlPreScrollBar.load(), 0);
  player->SetVolume(6);  // remote control moves the bar
  EXPECT_EQ(page->IntlPreScrollBar->value(), -6);
  page->SpeedInternalMute->click();
  EXPECT_TRUE(c.SpeedInternalMute.load());
  page->InternalVolume->setValue(-2000);
  EXPECT_EQ(c.InternalVolume.load(), -2000);
  page->ScrollDest->setValue(-100);
  page->ScrollVMix->setValue(50);
  EXPECT_EQ(c.ScrollDest.load(), -100);
  EXPECT_EQ(c.ScrollVMix.load(), 50);
  page->SpeedLiveMute->click();
  EXPECT_TRUE(mirror->Muted());
  mirror->SetMuted(false);
  EXPECT_FALSE(page->SpeedLiveMute->isChecked());

  EXPECT_FALSE(page->TooliTunes->isEnabled());
  EXPECT_FALSE(page->TooliTunes->toolTip().isEmpty());
  page->Timer1Timer();
  EXPECT_FALSE(page->SkypeInButton->isEnabled());
  EXPECT_FALSE(page->SkypeInButton->toolTip().isEmpty());

  // The loopback library is not in the program folder: ON pops up again.
  page->VirtualMixOn->click();
  EXPECT_FALSE(page->VirtualMixOn->isChecked());
  EXPECT_FALSE(page->VirtualMix().IsOn());
  EXPECT_EQ(audio->MixerOfLoopback().ChannelCount(), 0u);
}

TEST_F(FormInternalTest, CallAudioArrivesOnItsPortInBoundedReads) {
  bool present = true;
  page->CallAppPresent = [&] { return present; };
  page->CallPort = testenv::FreeLoopbackPort();
  page->Timer1Timer();
  ASSERT_TRUE(page->SkypeInButton->isEnabled());
  page->SkypeInButton->click();
  ASSERT_TRUE(page->Skype().Active()) << page->Skype().ErrorString().toStdString();
  EXPECT_EQ(page->Skype().Port(), page->CallPort);

  // Three seconds of a 1 kHz tone at 16 kHz mono: 96,000 bytes, sent twice
  // in one go so that more than 102,400 bytes wait at once.
  std::vector<int16_t> pcm(48000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(12000 * std::sin(2 * M_PI * 1000 * i / 16000.0));
  QByteArray bytes(reinterpret_cast<const char*>(pcm.data()), int(pcm.size() * 2));
  bytes += bytes;
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, page->CallPort);
  ASSERT_TRUE(client.waitForConnected(3000));
  client.write(bytes);
  client.waitForBytesWritten(3000);
  ASSERT_TRUE(testenv::PumpUntil([&] { return page->Skype().BytesReceived() == uint64_t(bytes.size()); }));
  EXPECT_GE(page->Skype().ReadEvents(), 2);
  EXPECT_EQ(audio->MasterOfSkype().BufferedBytes(), size_t(bytes.size()));

  // The call mixer hands it to the chain as 44.1 kHz stereo.
  std::vector<int16_t> out(44100 * 2 * 2), left;
  audio->MixerOfSkype().GetData(out.data(), out.size() * 2);
  for (size_t f = 0; f < out.size() / 2; ++f) left.push_back(out[f * 2]);
  EXPECT_NEAR(audioprobe::ToneFrequency(left), 1000, 10);
  EXPECT_GT(audioprobe::MiddleRms(left), 8000);

  // The call application goes away: the button goes up, the port closes.
  present = false;
  page->Timer1Timer();
  EXPECT_FALSE(page->SkypeInButton->isChecked());
  EXPECT_FALSE(page->Skype().Active());
  QTcpSocket late;
  late.connectToHost(QHostAddress::LocalHost, page->CallPort);
  EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_F(FormInternalTest, PageLooksTidy) {
  const QString out = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "set TAVIREL_SCREENSHOT_DIR to save a picture";
  player->RegisterFile(File("shot.mp3", 440, 1, {"title=夜明けのテーマ", "artist=テスト楽団"}));
  page->show();
  testenv::PumpFor(100);
  EXPECT_TRUE(page->grab().save(out + "/form_internal.png"));
}
