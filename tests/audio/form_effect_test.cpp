// The Live effect page on a running (silent) recording device: equaliser and
// presets, momentary and latched effect buttons, preamp, the mirrored live
// mute and the Pause key.
#include "audio/ui/form_effect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "audio/audio_system.h"
#include "audio/live_mute_mirror.h"
#include "audio/ui/pause_key_filter.h"
#include "support/widget_app.h"
#include "ui/form_advance.h"

namespace {

class FormEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    // No sound server: the device runs as silent capture, effects still attach.
    qputenv("PULSE_SERVER", (dir.path() + "/no-server").toLocal8Bit());
    audio = std::make_unique<TAudioSystem>();
    audio->OpenDevice(0);
    mirror = std::make_unique<TLiveMuteMirror>(audio->Controls());
  }
  // Each call builds a new page that reads Eq.ini from the temporary folder, so a second page sees
  // only what an earlier one wrote to disk. The name asker hands back nextName, so a test sets
  // nextName before clicking BitAdd, and an empty optional acts as a cancelled prompt.
  std::unique_ptr<TFormEffect> MakePage(bool writable = true) {
    auto page = std::make_unique<TFormEffect>(*audio, *mirror, dir.filePath("Eq.ini"), writable);
    page->SetNameAsker([this](const QString&) { return nextName; });
    return page;
  }
  // Run this before MakePage, because the presets are read when the page is built. The ASSERT_TRUE
  // leaves only this helper on failure, not the test.
  void WriteEqIni(const QByteArray& text) {
    QFile f(dir.filePath("Eq.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QTemporaryDir dir;
  std::unique_ptr<TAudioSystem> audio;
  std::unique_ptr<TLiveMuteMirror> mirror;
  // Answer for the next preset-name prompt; std::nullopt means the user cancelled.
  std::optional<QString> nextName;
};

}  // namespace

// Checking the box adds one effect to the recording's rack and unchecking removes it. Across a
// device change the page is detached first, then CheckUseEqClick attaches again to the newly
// opened recording because the box is still checked.
TEST_F(FormEffectTest, EqualiserFollowsTheCheckBoxAndMovesToANewDevice) {
  auto page = MakePage();
  EXPECT_EQ(audio->Recording()->Effects().Count(), 0u);
  page->CheckUseEq->click();
  EXPECT_TRUE(page->EqAttached());
  EXPECT_EQ(audio->Recording()->Effects().Count(), 1u);

  // Device change: off the old channel, on the new one while checked.
  page->DetachEq();
  audio->OpenDevice(0);
  page->CheckUseEqClick();
  EXPECT_EQ(audio->Recording()->Effects().Count(), 1u);

  page->CheckUseEq->click();
  EXPECT_FALSE(page->EqAttached());
  EXPECT_EQ(audio->Recording()->Effects().Count(), 0u);
}

TEST_F(FormEffectTest, PresetsAddReplaceLoadDeleteAndHandEditedValues) {
  // Two sections give two combo entries. Under Rock, keys 1, 2, 3 and 10 test an in-range value,
  // an out-of-range value, a non-number and a gap. Flat has no keys.
  WriteEqIni("[Rock]\r\n1=4\r\n2=20\r\n3=x\r\n10=-3\r\n[Flat]\r\n");
  auto page = MakePage();
  EXPECT_EQ(page->ComboBox1->count(), 2);
  page->ComboBox1->setCurrentIndex(0);
  page->BitLoadClick();
  // key "1"=4 dB → bar −4; 20 is beyond the range → −12; a non-number and a missing key → 0
  EXPECT_EQ(page->EqScrollBar[0]->value(), -4);
  EXPECT_EQ(page->EqScrollBar[1]->value(), -12);
  EXPECT_EQ(page->EqScrollBar[2]->value(), 0);
  EXPECT_EQ(page->EqScrollBar[3]->value(), 0);
  // Key "10" at -3 dB lands on bar index 9 (key minus one) with its sign flipped to 3.
  EXPECT_EQ(page->EqScrollBar[9]->value(), 3);

  // This band is changed before Rock is saved again, so the reload further down can tell the
  // stored preset from the original.
  page->EqScrollBar[4]->setValue(-6);
  nextName = "Rock";  // same name: replaced, not added
  page->BitAdd->click();
  EXPECT_EQ(page->ComboBox1->count(), 2);
  nextName = "ボーカル";
  page->BitAdd->click();
  EXPECT_EQ(page->ComboBox1->count(), 3);
  EXPECT_EQ(page->ComboBox1->currentText(), "ボーカル");
  nextName.reset();  // cancelled
  page->BitAdd->click();
  EXPECT_EQ(page->ComboBox1->count(), 3);

  // Zeroing the bars first means the -6 read after the reload can only come from the file.
  page->BitEqNClick();
  EXPECT_EQ(page->EqScrollBar[4]->value(), 0);
  page = MakePage();  // read back from disk
  ASSERT_EQ(page->ComboBox1->count(), 3);
  page->ComboBox1->setCurrentIndex(page->ComboBox1->findText("Rock"));
  page->BitLoadClick();
  EXPECT_EQ(page->EqScrollBar[4]->value(), -6);
  // The clamped -12 from key 2 was stored as it stood and survives the round trip.
  EXPECT_EQ(page->EqScrollBar[1]->value(), -12);

  // Delete changes memory only; the file follows at the next successful add.
  page->BitDelete->click();
  EXPECT_EQ(page->ComboBox1->findText("Rock"), -1);
  EXPECT_EQ(page->ComboBox1->currentIndex(), -1);
  // A fresh page still reads three presets, because the delete was never written to disk.
  EXPECT_EQ(MakePage()->ComboBox1->count(), 3);
}

// Without write access, adding still updates the combo, but no Eq.ini is created.
TEST_F(FormEffectTest, PresetsStayInMemoryWhenTheFolderIsNotWritable) {
  auto page = MakePage(false);
  nextName = "Mine";
  page->BitAdd->click();
  EXPECT_EQ(page->ComboBox1->count(), 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("Eq.ini")));
}

TEST_F(FormEffectTest, EffectButtonsMomentaryAndLatched) {
  auto page = MakePage();
  page->show();
  auto& rack = audio->Recording()->Effects();
  // Without the lock the buttons are momentary: pressing attaches the effect (index 2) and turns
  // the style red, and releasing removes it and turns it back to black.
  QTest::mousePress(page->SpeedFXDistortion, Qt::LeftButton);
  EXPECT_TRUE(page->EffectAttached(2));
  EXPECT_EQ(rack.Count(), 1u);
  EXPECT_TRUE(page->SpeedFXDistortion->styleSheet().contains("red"));
  QTest::mouseRelease(page->SpeedFXDistortion, Qt::LeftButton);
  EXPECT_FALSE(page->EffectAttached(2));
  EXPECT_EQ(rack.Count(), 0u);
  EXPECT_TRUE(page->SpeedFXDistortion->styleSheet().contains("black"));

  // With the lock on, clicks toggle. Chorus (0) and Echo (3) stay attached together, a second
  // click on Echo takes it off, and Reverb takes its place, so the count is 2 again.
  page->CheckFXLock->click();
  QTest::mouseClick(page->SpeedFXChorus, Qt::LeftButton);
  QTest::mouseClick(page->SpeedFXEcho, Qt::LeftButton);
  EXPECT_TRUE(page->EffectAttached(0));
  EXPECT_TRUE(page->EffectAttached(3));
  EXPECT_EQ(rack.Count(), 2u);
  QTest::mouseClick(page->SpeedFXEcho, Qt::LeftButton);  // toggled up again
  EXPECT_FALSE(page->EffectAttached(3));
  QTest::mouseClick(page->SpeedFXReverb, Qt::LeftButton);
  EXPECT_EQ(rack.Count(), 2u);

  // Turning the lock off empties the rack and makes the buttons plain push buttons again.
  page->CheckFXLock->click();  // latch off: everything up and removed
  EXPECT_EQ(rack.Count(), 0u);
  for (auto* b : {page->SpeedFXChorus, page->SpeedFXReverb}) {
    EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(b->isCheckable());
    EXPECT_TRUE(b->styleSheet().contains("black"));
  }
}

TEST_F(FormEffectTest, PreampAndTheLiveMuteMirroredOnThePagesAndThePauseKey) {
  auto page = MakePage();
  TFormAdvance advance(audio->Controls(), *mirror);
  // The preamp bar writes straight into the shared Controls value, and BitPreN puts it back to 0.
  page->PreScrollBar->setValue(-12);
  EXPECT_EQ(audio->Controls().PreScrollBar.load(), -12);
  page->BitPreN->click();
  EXPECT_EQ(audio->Controls().PreScrollBar.load(), 0);

  // The page and the advance page share one mirror, so a click on either side sets the other
  // button and the Controls flag.
  page->SpeedLiveMute->click();
  EXPECT_TRUE(advance.SpeedLiveMute->isChecked());
  EXPECT_TRUE(audio->Controls().SpeedLiveMute.load());
  advance.SpeedLiveMute->click();
  EXPECT_FALSE(page->SpeedLiveMute->isChecked());
  EXPECT_FALSE(audio->Controls().SpeedLiveMute.load());

  // The filter is installed application-wide and removed right after the single Pause key, so only
  // that key goes through it. The key should turn the mute on in both places.
  TPauseKeyFilter filter(*mirror);
  testenv::WidgetApp().installEventFilter(&filter);
  page->show();
  page->activateWindow();
  QTest::keyClick(page.get(), Qt::Key_Pause);
  testenv::WidgetApp().removeEventFilter(&filter);
  EXPECT_TRUE(page->SpeedLiveMute->isChecked());
  EXPECT_TRUE(advance.SpeedLiveMute->isChecked());
  EXPECT_TRUE(audio->Controls().SpeedLiveMute.load());
}
