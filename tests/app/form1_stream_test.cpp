// The main window with the Stream page's choices: which MP3 engine is chosen
// after the settings were loaded when a program is missing, and the master
// low-pass that a sample rate below 44.1 kHz arms for the broadcast.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/broadcast_core.h"
#include "app/encoder_engine.h"
#include "app/ui/form1.h"
#include "audio/audio_system.h"
#include "encode/ui/form_stream.h"
#include "on_air_fixture.h"
#include "support/raw_listener.h"
#include "support/test_env.h"
#include "support/widget_app.h"
#include "ui/form_general.h"
#include "ui/prop_grid.h"

namespace {

[[maybe_unused]] QApplication& kApp = testenv::WidgetApp();

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

// The settings chose LAME, but encoder/lame hands over to a lame that is not
// installed: GOGO, the first engine found, is chosen, for the page and for
// what a start reads.
TEST(Form1Stream, AfterLoadingAnEngineWhoseProgramIsMissingGivesWay) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkdir("encoder"));
  ASSERT_TRUE(QFile::copy(MISSING_TARGET_LAUNCHER, home.filePath("encoder/lame")));
  ASSERT_TRUE(
      QFile::copy(testenv::ProgramDir() + "/encoder/ZadaVarede", home.filePath("encoder/ZadaVarede")));
  ASSERT_TRUE(QFile::copy(testenv::ProgramDir() + "/Messages.ini", home.filePath("Messages.ini")));
  WriteFile(home.filePath("settings.ini"),
            "[Stream]\r\nUseMP3=1\r\nMP3UseLame=1\r\nMP3UseGogo=0\r\nMP3UseACM=0\r\n");

  auto* dialogs = new ScriptedDialogs;
  TForm1 form(home.path(), std::unique_ptr<TDialogService>(dialogs));
  form.ConfirmClose = false;
  TFormStream* page = form.FormStream;
  EXPECT_FALSE(page->SpeedLame->isEnabled());
  EXPECT_FALSE(page->SpeedLame->isChecked());
  EXPECT_TRUE(page->SpeedGogo->isChecked());
  EXPECT_FALSE(page->SpeedACM->isChecked());
  EXPECT_EQ(page->Choices().Engine, TMp3Engine::Gogo);
}

TEST(Form1Stream, LowPassIsArmedOnAirBelow44100AndDisarmedAtStop) {
  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  auto* dialogs = new ScriptedDialogs;
  TForm1 form(testenv::ProgramDir(), std::unique_ptr<TDialogService>(dialogs));
  form.ConfirmClose = false;
  TFormGeneral* g = form.FormGeneral;
  g->EditServer->setEditText("127.0.0.1");
  g->SpinPort->setValue(server.Port());
  g->PropGrid1->SetValue("Mount", "/live");
  form.FormStream->SpeedLame->click();
  form.FormStream->EncodeBrate->setCurrentText("64");
  const TIIRCascader& lowPass = form.Audio->SoundFilterIIR();

  const struct {
    const char* rate;
    double cutoff;  // fraction of 44100 Hz; 0: not armed
  } cases[] = {{"22050", 8481 / 44100.0}, {"44100", 0.0}, {"16000", 6154 / 44100.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    form.FormStream->EncodeSRate->setCurrentText(c.rate);
    EXPECT_EQ(lowPass.Tag(), 0);
    form.BitStartClick();
    PumpUntil([&] { return !form.OnAir->Starting(); }, 15000);
    ASSERT_TRUE(form.OnAir->Connected())
        << dialogs->Errors.join("; ").toStdString() << dialogs->Messages.join("; ").toStdString();
    EXPECT_EQ(lowPass.Tag(), c.cutoff > 0 ? 1 : 0);
    if (c.cutoff > 0) {
      EXPECT_DOUBLE_EQ(lowPass.Fc1(), c.cutoff);
      EXPECT_EQ(lowPass.FilterType(), TIIRFilterType::iftLPF);
    }
    form.BitFinalClick();
    EXPECT_EQ(lowPass.Tag(), 0) << "disarmed at stop";
    ASSERT_TRUE(PumpUntil([&] { return !form.Core.Encoder->Stopping(); }, 15000));
  }
}
