// Closing the main window: the questions asked, the broadcast ended, the
// settings written, and everything read back at the next start.
#include <gtest/gtest.h>

#include "support/event_pump.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/on_air_control.h"
#include "app/ui/form1.h"
#include "encode/ui/form_stream.h"
#include "net/custom_meta_source.h"
#include "on_air_fixture.h"
#include "platform/mem_ini_file.h"
#include "support/raw_listener.h"
#include "support/widget_app.h"
#include "ui/meta_data_group.h"
#include "ui/prop_grid.h"
#include "ui/schedule_group.h"

namespace {

// Each test gets its own temporary program directory holding copies of the shipped data files. The
// settings.ini a form writes therefore lands there, and a later Open reads it back.
class Form1CloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    // A private program directory with the shipped data files.
    for (const char* name : {"Messages.ini", "MountDictionary.ini", "Servers.ini", "Genre.ini", "Empty.ini",
                             "libpavona.so"})
      QFile::copy(QDir(testenv::ProgramDir()).filePath(name), dir.filePath(name));
  }
  // Builds a form on the private directory with fresh scripted dialogs. `dialogs` points into the
  // box the form owns, so it is valid only while that form lives, and each Open repoints it.
  std::unique_ptr<TForm1> Open() {
    auto d = std::make_unique<ScriptedDialogs>();
    dialogs = d.get();
    return std::make_unique<TForm1>(dir.path(), std::move(d));
  }
  QTemporaryDir dir;
  ScriptedDialogs* dialogs = nullptr;
};

// Seeds settings.ini, opens a form that reads it, changes widgets, and closes so it writes. It
// then checks the raw keys and opens a second form to check the widgets.
TEST_F(Form1CloseTest, SettingsSurviveARestart) {
  // Values of the Internal and Tool pages and the virtual mix's device choice
  // come back as stored; the ACM profile row is the Stream page's.
  const struct {
    const char *section, *key, *text;
  } kept[] = {
      {"InternalSettings", "Mute", "1"},        {"InternalSettings", "PlayerLevel", "12"},
      {"InternalSettings", "PlayerListenLevel", "-1250"}, {"InternalSettings", "SkypeLevel", "80"},
      {"InternalSettings", "VMixLevel", "40"},  {"InternalSettings", "VMixNextNone", "1"},
      {"InternalSettings", "VMixLastID", "alsa_output.pci-0000_00_1b.0.analog-stereo"},
      {"Livein", "UseGate", "1"},               {"Livein", "Gate", "-65.5"},
      {"Livein", "UseLimitter", "1"},           {"Livein", "Limitter", "-3"},
  };
  {
    // The inner scope ends the file object before any form reads the file.
    TMemIniFile file(dir.filePath("settings.ini"));
    for (const auto& k : kept) file.WriteString(k.section, k.key, QString::fromUtf8(k.text));
    // Row 3 is expected at open; the form then moves to row 5, which must be stored.
    file.WriteString("Stream", "ACMIndex", "3");
    ASSERT_TRUE(file.UpdateFile());
  }
  {
    auto form = Open();
    ASSERT_TRUE(form->SettingsWritable);
    // More than five rows are needed for row 5 to exist.
    ASSERT_GT(form->FormStream->ListACM->count(), 5) << "the ACM encoder library did not load";
    EXPECT_EQ(form->FormStream->ListACM->currentRow(), 3);
    form->FormStream->ListACM->setCurrentRow(5);
    TFormGeneral* g = form->FormGeneral;
    g->EditServer->setEditText("radio.example.jp");
    g->SpinPort->setValue(8010);
    g->PropGrid1->SetValue("Title", QStringLiteral("深夜の放送"));
    // Read back later as "DJView", it starts with the name and "◆" instead of the raw "#key" text.
    g->PropGrid2->SetValue("DJ", QStringLiteral("ほし#key"));
    g->MasterVolumeValueChange("6");
    g->CheckPublicServer->setChecked(false);
    // Stored in some form other than the plain text, yet read back as "token" by the next form.
    g->TwAccessToken = "token";
    form->FormAdvance->VolumeLive->setValue(-700);
    TScheduleGroup* schedule = form->FormAdvance->GroupSchedule;
    schedule->CheckReconnect->setChecked(true);
    schedule->SpinReconnect->setValue(25);
    TMetaDataGroup* meta = form->FormAdvance->GroupMeta;
    meta->SetSource(TMetaSource::Custom);
    meta->ButtonSendMetaAuto->setChecked(false);
    TCustomMetaSource* custom = meta->CustomSource();
    custom->Kind = TCustomMetaKind::File;
    custom->Url = QStringLiteral("http://127.0.0.1:8080/今の曲");
    custom->FileName = QStringLiteral("/tmp/曲名.txt");
    custom->WindowClass = QStringLiteral("mpv");
    // With ConfirmClose off, close asks nothing and writes the settings.
    form->ConfirmClose = false;
    EXPECT_TRUE(form->close());
  }
  EXPECT_TRUE(QFile::exists(dir.filePath("settings.ini")));
  const TMemIniFile ini(dir.filePath("settings.ini"));
  EXPECT_NE(ini.ReadString("Twitter", "EncryptedAccessToken", {}), "token");
  // The reconnect and title keys in their stored form.
  const struct {
    const char *section, *key, *text;
  } stored[] = {
      {"AutoConnect", "ReconnectEnable", "1"}, {"AutoConnect", "ReconnectTime", "25"},
      {"Meta", "Source", "5"},                 {"Meta", "AutoSend", "0"},
      {"Meta", "CustomUseURL", "0"},           {"Meta", "CustomUseFile", "1"},
      {"Meta", "CustomUseWindowClass", "0"},   {"Meta", "CustomDisable", "0"},
      {"Meta", "WindowClass", "mpv"},          {"Stream", "ACMIndex", "5"},
  };
  // Values the form never touched must be written back exactly as they were seeded.
  for (const auto& k : kept) EXPECT_EQ(ini.ReadString(k.section, k.key, {}), QString::fromUtf8(k.text)) << k.key;
  for (const auto& k : stored) EXPECT_EQ(ini.ReadString(k.section, k.key, {}), k.text) << k.key;

  // A new form on the same directory reads the file the close just wrote.
  auto form = Open();
  TFormGeneral* g = form->FormGeneral;
  EXPECT_EQ(g->EditServer->currentText(), "radio.example.jp");
  EXPECT_EQ(g->SpinPort->value(), 8010);
  EXPECT_EQ(g->PropGrid1->Value("Title"), QStringLiteral("深夜の放送"));
  EXPECT_TRUE(g->PropGrid2->Value("DJView").startsWith(QStringLiteral("ほし◆")));
  EXPECT_EQ(g->MasterVolumeValue->text(), "6");
  EXPECT_FALSE(g->CheckPublicServer->isChecked());
  EXPECT_EQ(g->TwAccessToken, "token");
  EXPECT_EQ(form->FormAdvance->VolumeLive->value(), -700);
  EXPECT_TRUE(form->FormAdvance->GroupSchedule->CheckReconnect->isChecked());
  EXPECT_EQ(form->FormAdvance->GroupSchedule->SpinReconnect->value(), 25);
  TMetaDataGroup* meta = form->FormAdvance->GroupMeta;
  EXPECT_EQ(meta->Source(), TMetaSource::Custom);
  EXPECT_FALSE(meta->ButtonSendMetaAuto->isChecked());
  const TCustomMetaSource* custom = meta->CustomSource();
  EXPECT_EQ(custom->Kind, TCustomMetaKind::File);
  EXPECT_EQ(custom->Url, QStringLiteral("http://127.0.0.1:8080/今の曲"));
  EXPECT_EQ(custom->FileName, QStringLiteral("/tmp/曲名.txt"));
  EXPECT_EQ(custom->WindowClass, "mpv");
  EXPECT_EQ(form->FormStream->ListACM->currentRow(), 5);
}

TEST_F(Form1CloseTest, NothingIsWrittenWithoutTheProbeFile) {
  // Without Empty.ini the form treats the directory as unwritable, and closing leaves no
  // settings.ini behind.
  QFile::remove(dir.filePath("Empty.ini"));
  auto form = Open();
  EXPECT_FALSE(form->SettingsWritable);
  form->ConfirmClose = false;
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(QFile::exists(dir.filePath("settings.ini")));
}

TEST_F(Form1CloseTest, ClosingOnAir) {
  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  auto form = Open();
  form->FormGeneral->EditServer->setEditText("127.0.0.1");
  form->FormGeneral->SpinPort->setValue(server.Port());
  form->FormGeneral->PropGrid1->SetValue("Mount", "live");
  form->show();
  form->BitStartClick();
  testenv::PumpUntil([&] { return !form->OnAir->Starting(); }, 15000);
  ASSERT_TRUE(form->OnAir->Connected()) << dialogs->Errors.join("; ").toStdString();

  // "No" to the first question, then "Yes" and "No": both keep everything running.
  for (std::deque<bool> answers : {std::deque<bool>{false}, std::deque<bool>{true, false}}) {
    // Answers are consumed in the order the questions come.
    dialogs->Answers = answers;
    // false means the close was refused, so the broadcast, the window and the sink must all stay.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->OnAir->Connected());
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->Sink(), nullptr);
  }
  // Refused closes write no settings.
  EXPECT_FALSE(QFile::exists(dir.filePath("settings.ini")));

  // "Yes" twice: the broadcast ends, the settings are written, the sink drains.
  dialogs->Answers = {true, true};
  // A title set just before the accepted close shows, through the stored "last", that this close
  // wrote the settings.
  form->FormGeneral->PropGrid1->SetValue("Title", "last");
  QElapsedTimer took;
  took.start();
  EXPECT_TRUE(form->close());
  // Ending the broadcast and draining the sink must finish within 10 s.
  EXPECT_LT(took.elapsed(), 10000);
  EXPECT_FALSE(form->OnAir->Connected());
  EXPECT_TRUE(form->OnAir->ManualDisconnect);
  EXPECT_EQ(form->Sink(), nullptr);
  EXPECT_EQ(TMemIniFile(dir.filePath("settings.ini")).ReadString("Program", "Title", {}), "last");
  // 1 question in the first round, 2 in the second and 2 in the accepted close make 5.
  EXPECT_EQ(dialogs->Questions.size(), 5);
}

TEST_F(Form1CloseTest, ConfirmedCloseAsksNothing) {
  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  auto form = Open();
  form->FormGeneral->EditServer->setEditText("127.0.0.1");
  form->FormGeneral->SpinPort->setValue(server.Port());
  form->FormGeneral->PropGrid1->SetValue("Mount", "live");
  form->BitStartClick();
  testenv::PumpUntil([&] { return !form->OnAir->Starting(); }, 15000);
  ASSERT_TRUE(form->OnAir->Connected());
  // Skips every question, yet still ends the broadcast and writes settings.ini.
  form->CloseConfirmed();  // what SIGTERM and SIGINT do
  EXPECT_TRUE(dialogs->Questions.isEmpty());
  EXPECT_FALSE(form->OnAir->Connected());
  EXPECT_TRUE(QFile::exists(dir.filePath("settings.ini")));
}

}  // namespace
