// The Sound page: pad records in "sound.ini" (132 bytes as hex), the folder
// scan, loading and saving, hot keys, and pads playing on a real output
// device of a private PulseAudio daemon.
#include "audio/ui/form_sound.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "audio/engine/record_device.h"
#include "audio/pad_hot_key.h"
#include "audio/sound_pad.h"
#include "audio/sound_pad_record.h"
#include "audio/ui/hot_key_edit.h"
#include "platform/mem_ini_file.h"
#include "support/pulse_daemon.h"
#include "support/recent_samples.h"
#include "support/widget_app.h"
#include "tone_files.h"

namespace {

// Largest absolute sample. abs is taken on an int, so -32768 gives 32768 without overflowing.
int PeakOf(const int16_t* s, size_t n) {
  int p = 0;
  for (size_t i = 0; i < n; ++i) p = std::max(p, std::abs(int(s[i])));
  return p;
}

// Reads s as interleaved stereo and counts the left channel's upward zero crossings over n/2
// frames at 44100 Hz. Example: a 1 kHz tone over 4410 frames crosses about 100 times, and 100 ×
// 44100 / 4410 = 1000.
double FrequencyOf(const int16_t* s, size_t n) {
  int crossings = 0;
  for (size_t f = 1; f < n / 2; ++f) crossings += s[(f - 1) * 2] < 0 && s[f * 2] >= 0;
  return crossings * 44100.0 / (n / 2);
}

}  // namespace

// The 264 hex characters are 132 bytes: the hot key as 2 little-endian bytes, then the name in
// UTF-16 up to byte 129, then the level at byte 130 and a zero at byte 131. A 70-character name
// comes back cut to 63, and a level of 300 comes back as 100.
TEST(SoundPadRecord, BytesHexAndLimits) {
  TSoundPadRecord r;
  r.HotKey = 0x2045;  // Shift+E
  r.FileName = QStringLiteral("ジングル.wav");
  r.Level = 80;
  const QString hex = r.ToHex();
  ASSERT_EQ(hex.size(), 264);
  EXPECT_EQ(hex, hex.toUpper());
  EXPECT_TRUE(hex.startsWith("4520B830F330"));  // 0x2045 little-endian, then "ジ" (U+30B8), "ン" (U+30F3)
  EXPECT_EQ(hex.mid(260), "5000");              // level 80, then zero
  const auto back = TSoundPadRecord::FromHex(hex);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->HotKey, 0x2045);
  EXPECT_EQ(back->FileName, r.FileName);
  EXPECT_EQ(back->Level, 80);

  r.FileName = QString(70, QChar('x'));
  r.Level = 300;
  const auto cut = TSoundPadRecord::FromHex(r.ToHex());
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->FileName, QString(63, QChar('x')));
  EXPECT_EQ(cut->Level, 100);

  // Each of these is rejected: an empty string, one byte too short, a non-hex character in the
  // last place, and the right length made of non-ASCII characters.
  for (const QString& bad :
       {QString(), QString(262, '0'), QString(263, 'A') + "G", QString(264, QChar(0x30A2))})
    EXPECT_FALSE(TSoundPadRecord::FromHex(bad)) << bad.left(8).toStdString();
}

// Letters, digits, Space and Slash each have their own code. Shift shows as 0x2000 and Ctrl+Alt as
// 0xC000 on top of the key's code, as 0x2045 and 0xC074 show. Every pair must convert in both
// directions.
TEST(PadHotKey, StoredFormsOfKeys) {
  struct Case {
    int key;
    uint16_t stored;
  } cases[] = {
      {Qt::Key_Q, 81},
      {Qt::Key_P, 80},
      {Qt::Key_5, 0x35},
      {int(Qt::ShiftModifier) | Qt::Key_E, 0x2045},
      {int(Qt::ControlModifier | Qt::AltModifier) | Qt::Key_F5, 0xC074},
      {Qt::Key_Space, 0x20},
      {Qt::Key_Slash, 0xBF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TPadHotKey::ToStored(c.key), c.stored) << c.key;
    EXPECT_EQ(TPadHotKey::FromStored(c.stored), c.key) << c.stored;
  }
  // A key with no stored form becomes 0, and so does a stored value that matches no key.
  EXPECT_EQ(TPadHotKey::ToStored(Qt::Key_VolumeUp), 0);
  EXPECT_EQ(TPadHotKey::FromStored(0x00FF), 0);
  const int defaults[] = {Qt::Key_Q, Qt::Key_W, Qt::Key_E, Qt::Key_R, Qt::Key_T,
                          Qt::Key_Y, Qt::Key_U, Qt::Key_I, Qt::Key_O, Qt::Key_P};
  for (int pad = 1; pad <= 10; ++pad) EXPECT_EQ(TPadHotKey::DefaultKey(pad), defaults[pad - 1]);
}

// The private PulseAudio daemon starts first. The sound folder holds a 48 kHz WAV, an OGG one
// folder down and a text file, and only the two audio files should reach the pad combos.
class FormSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    QDir(dir.path()).mkpath("sound/more");
    ASSERT_TRUE(tonefiles::Make(dir.filePath("sound/tone1k.wav"), 1000, 3.0, 48000, 2));
    ASSERT_TRUE(tonefiles::Make(dir.filePath("sound/more/tone3k.ogg"), 3000, 3.0));
    QFile(dir.filePath("sound/readme.txt")).open(QIODevice::WriteOnly);
  }
  std::unique_ptr<TFormSound> MakePage(bool writable = true) {
    auto page = std::make_unique<TFormSound>(dir.path(), writable);
    page->resize(800, 480);
    return page;
  }
  PulseDaemon pulse;
  QTemporaryDir dir;
};

// sound.ini is written before any page exists. Pad 1 gets W, the OGG and level 80, pad 2 gets Q
// with a 70-character name, and pad 3 gets text that is not a record.
TEST_F(FormSoundTest, FolderScanSettingsLoadAndSaveRoundTrip) {
  {
    TMemIniFile ini(dir.filePath("sound.ini"));
    TSoundPadRecord one{TPadHotKey::ToStored(Qt::Key_W), "more/tone3k.ogg", 80};
    TSoundPadRecord two{TPadHotKey::ToStored(Qt::Key_Q), QString(70, QChar('n')), 30};
    ini.WriteString("Sound", "1", one.ToHex());
    ini.WriteString("Sound", "2", two.ToHex());
    ini.WriteString("Sound", "3", "not a record");
    ini.WriteBool("Other", "UseHotKey", true);
    ASSERT_TRUE(ini.UpdateFile());
  }
  {
    auto page = MakePage();
    // The folder is not scanned until the page is first shown.
    EXPECT_FALSE(page->SearchDone());
    page->show();  // the first showing scans and loads
    ASSERT_TRUE(page->SearchDone());
    const QComboBox* box = page->SoundSet[0].ComboBox;
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "tone1k.wav");
    // Files in the top folder come first, then files from subfolders by their relative path.
    EXPECT_EQ(box->itemText(1), "more/tone3k.ogg");
    EXPECT_EQ(box->currentText(), "more/tone3k.ogg");
    EXPECT_TRUE(page->Pad(1).HasStream());
    EXPECT_EQ(page->SoundSet[0].TrackBar->value(), 80);
    EXPECT_EQ(page->HotKey(1), Qt::Key_W);
    EXPECT_EQ(page->SoundSet[1].ComboBox->currentIndex(), -1);  // the stored name is not in the folder
    EXPECT_FALSE(page->Pad(2).HasStream());
    EXPECT_EQ(page->SoundSet[1].TrackBar->value(), 30);
    EXPECT_EQ(page->HotKey(3), Qt::Key_E);  // a broken record leaves the defaults
    EXPECT_EQ(page->HotKey(10), Qt::Key_P);
    EXPECT_TRUE(page->HotKeysEnabled());

    // The user's changes, then the page goes at exit.
    page->SoundSet[3].ComboBox->setCurrentIndex(0);
    // ComboBoxChange takes the 1-based pad number, while SoundSet counts from 0.
    page->ComboBoxChange(4);
    page->SoundSet[3].TrackBar->setValue(65);
    page->SoundSet[3].HotKey->SetHotKey(int(Qt::ShiftModifier) | Qt::Key_R);
    page->HotEnable->setChecked(false);
  }
  // The first page wrote its settings when it was destroyed at the end of the block, and this page
  // loads them with FormShow.
  auto page = MakePage();
  page->FormShow();
  EXPECT_EQ(page->SoundSet[0].ComboBox->currentText(), "more/tone3k.ogg");
  EXPECT_EQ(page->SoundSet[3].ComboBox->currentText(), "tone1k.wav");
  EXPECT_TRUE(page->Pad(4).HasStream());
  EXPECT_EQ(page->SoundSet[3].TrackBar->value(), 65);
  EXPECT_EQ(page->HotKey(4), int(Qt::ShiftModifier) | Qt::Key_R);
  EXPECT_FALSE(page->HotKeysEnabled());
  const TMemIniFile ini(dir.filePath("sound.ini"));
  const auto two = TSoundPadRecord::FromHex(ini.ReadString("Sound", "2", ""));
  ASSERT_TRUE(two);
  EXPECT_TRUE(two->FileName.isEmpty());  // it was never found, so nothing was selected to keep
}

// No sound.ini appears if the folder is read-only or if the page was built but never shown.
TEST_F(FormSoundTest, NothingIsWrittenWhenTheFolderIsReadOnlyOrThePageWasNeverShown) {
  {
    auto page = MakePage(false);
    page->FormShow();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("sound.ini")));
  { auto page = MakePage(true); }
  EXPECT_FALSE(QFile::exists(dir.filePath("sound.ini")));
}

TEST_F(FormSoundTest, PadsPlayOnTheOutputDeviceAndSharedHotKeysStartBoth) {
  std::mutex lock;
  std::condition_variable heard;
  int peak1k = 0, blocks1k = 0;
  TRecentSamples recent;
  // The callback runs on the recording side, so the counters are only touched under the mutex.
  // Each window that Add accepts is tested for a tone within 20 Hz of 1 kHz, and matches count as
  // blocks with their peak kept.
  TRecordDevice monitor("loop.monitor", [&](const int16_t* s, size_t bytes) {
    if (!recent.Add(s, bytes / 2)) return;
    if (std::abs(FrequencyOf(recent.Data(), TRecentSamples::kSamples) - 1000) < 20) {
      std::lock_guard l(lock);
      ++blocks1k;
      peak1k = std::max(peak1k, PeakOf(recent.Data(), TRecentSamples::kSamples));
      heard.notify_all();
    }
  });
  auto page = MakePage();
  page->FormShow();
  for (int pad : {1, 3}) {
    // Pads 1 and 3 get the same file and the same key, so one key starts both.
    page->SoundSet[pad - 1].ComboBox->setCurrentIndex(0);  // tone1k.wav, level 50
    page->ComboBoxChange(pad);
    page->SoundSet[pad - 1].HotKey->SetHotKey(Qt::Key_Q);
  }
  page->SoundSet[2].TrackBar->setValue(0);  // pad 3 silent: what is heard is pad 1
  // The main window's hook: every pad whose hot key is the released key plays.
  for (int pad = 1; pad <= TSoundPadKeys::kPadCount; ++pad)
    if (page->HotKey(pad) == Qt::Key_Q) page->PlayClick(pad);
  EXPECT_TRUE(page->Pad(1).Playing());
  EXPECT_TRUE(page->Pad(3).Playing());
  EXPECT_FALSE(page->Pad(2).Playing());
  {
    std::unique_lock l(lock);
    // Waits up to six seconds for five matching windows, which shows the tone is really reaching
    // the output.
    EXPECT_TRUE(heard.wait_for(l, std::chrono::seconds(6), [&] { return blocks1k >= 5; }));
    // The stereo file peaks at 4096/√2 (ffmpeg's sine made stereo); level 50 halves it.
    EXPECT_NEAR(peak1k, 1448, 80);
  }
  page->SoundSet[0].Stop->click();
  EXPECT_FALSE(page->Pad(1).Playing());
  // Play after Stop starts the pad again.
  page->SoundSet[0].Play->click();  // again from the start
  EXPECT_TRUE(page->Pad(1).Playing());
}

TEST_F(FormSoundTest, PageLooksTidy) {
  const QString out = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "set TAVIREL_SCREENSHOT_DIR to save a picture";
  auto page = MakePage();
  page->show();
  EXPECT_TRUE(page->grab().save(out + "/form_sound.png"));
}
