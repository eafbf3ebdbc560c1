/*
 * Checks the stream settings page TFormStream through its public widgets and its Choices()
 * snapshot. The tests cover the default lists and starting values, how a stored bitrate text picks
 * a list entry, and how ApplyDetection disables missing encoders and engines and moves a checked
 * one off. They also cover how the engine buttons switch the stack page and the Gogo-only
 * switches, and the meter queue row. Where one page is driven through several cases, each case
 * starts from the state the previous one left.
 */
#include "encode/ui/form_stream.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "support/widget_app.h"

namespace {

// Qt widgets need a QApplication before any widget is built, so this reference is made during
// static initialization, ahead of every test; the tests never read it.
[[maybe_unused]] QApplication& kApp = testenv::WidgetApp();

// Collects the item texts in list order, so a whole list can be compared as one comma-joined
// string.
QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

}  // namespace

TEST(FormStream, ListsAndInitialChoicesGiveTheDefaultStart) {
  TFormStream page;
  EXPECT_EQ(page.windowTitle(), "ストリーム");
  EXPECT_EQ(Items(page.EncodeBrate).join(','), "8,16,24,32,40,48,56,64,80,96,112,128,160,192,256,320");
  EXPECT_EQ(Items(page.ComboAACBit).join(','), "16,20,24,32,40,48,56,64,80,96,112,128,160,192,224,256,360");
  EXPECT_EQ(Items(page.EncodeSRate).join(','), "44100,22050,16000");
  EXPECT_EQ(page.TrackQuality->minimum(), -10);
  EXPECT_EQ(page.TrackQuality->maximum(), 100);
  const TStreamChoices c = page.Choices();
  EXPECT_TRUE(c.EncType1);
  EXPECT_EQ(c.EncodeChannel, 0);
  EXPECT_EQ(c.EncodeSRate, "44100");
  // 56 is the seventh entry of the list above: 8, 16, 24, 32, 40 and 48 take indexes 0 to 5.
  EXPECT_EQ(c.EncodeBrate, "56");
  EXPECT_EQ(c.EncodeBrateIndex, 6);
  EXPECT_TRUE(c.EncodeUsePsyAnalize && c.EncodeUseLPF);
  EXPECT_EQ(c.TrackQuality, 80);
  // 16 is the first entry of the AAC list, so the AAC bitrate starts at the list's head.
  EXPECT_EQ(c.ComboAACBit, 16);
  EXPECT_EQ(c.ComboAACType, 1);
  EXPECT_EQ(page.ComboAACType->currentText(), "LC") << "a fresh install starts with the AAC a real encoder makes";
  EXPECT_EQ(page.VorbisPanel->text(), "Not Available");
}

// A stored 360 picks the last entry, index 15, whose text is 320. A text not in the list, or an
// empty one, leaves no selection (index -1) and an empty EncodeBrate choice.
TEST(FormStream, StoredBitrateTextsSelectTheirEntry) {
  const struct {
    const char* stored;
    int index;
    const char* shown;
  } cases[] = {
      {"360", 15, "320"},  // older settings: the last entry, now labelled as it encodes
      {"320", 15, "320"},
      {"56", 6, "56"},
      {"8", 0, "8"},
      {"33", -1, ""},
      {"", -1, ""},
  };
  TFormStream page;
  // One page serves every case, so each stored text must overwrite the last selection, including
  // clearing it to -1.
  for (const auto& c : cases) {
    page.SelectEncodeBrate(c.stored);
    EXPECT_EQ(page.EncodeBrate->currentIndex(), c.index) << c.stored;
    EXPECT_EQ(page.Choices().EncodeBrate, c.shown) << c.stored;
  }
}

// ApplyDetection runs first, so the loaded flag may check a button whose engine was not found.
// EnsureAvailableEngine must then leave exactly the expected button down. In these cases cmMP3 is
// what enables SpeedGogo.
TEST(FormStream, AfterLoadingAMissingEngineGivesWayToTheFirstFound) {
  const struct {
    const char* name;
    TCurrentModes found;
    QToolButton* TFormStream::*loaded;  // the engine the settings put down
    QToolButton* TFormStream::*chosen;  // nullptr: none stays down
  } cases[] = {
      {"lame missing", {TCurrentMode::cmMP3, TCurrentMode::cmACM}, &TFormStream::SpeedLame, &TFormStream::SpeedGogo},
      {"gogo missing", {TCurrentMode::cmLame}, &TFormStream::SpeedGogo, &TFormStream::SpeedLame},
      {"only acm", {TCurrentMode::cmACM}, &TFormStream::SpeedLame, &TFormStream::SpeedACM},
      {"present stays", {TCurrentMode::cmLame, TCurrentMode::cmACM}, &TFormStream::SpeedACM, &TFormStream::SpeedACM},
      {"no mp3 engine", {TCurrentMode::cmOgg}, &TFormStream::SpeedLame, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFormStream page;
    page.ApplyDetection(c.found);
    // As the settings load it: a stored flag puts its button down, even a disabled one.
    (page.*c.loaded)->setChecked(true);
    page.EnsureAvailableEngine();
    // All three buttons are checked, so an extra button left down fails as surely as a missing
    // one; in the nullptr case every button must be up.
    for (QToolButton* TFormStream::*b : {&TFormStream::SpeedGogo, &TFormStream::SpeedLame, &TFormStream::SpeedACM})
      EXPECT_EQ((page.*b)->isChecked(), b == c.chosen) << (page.*b)->text().toStdString();
  }
}

TEST(FormStream, EngineButtonsShowTheirPageAndGogoOnlySwitches) {
  TFormStream page;
  page.ApplyDetection({TCurrentMode::cmMP3, TCurrentMode::cmLame, TCurrentMode::cmACM});
  const struct {
    QToolButton* button;
    int pageIndex;
    bool gogoSwitches;
    TMp3Engine engine;
  } cases[] = {{page.SpeedACM, 1, false, TMp3Engine::ACM},
               {page.SpeedGogo, 0, true, TMp3Engine::Gogo},
               {page.SpeedLame, 0, false, TMp3Engine::Lame}};
  // The order matters: ACM first moves the stack to page 1, so the Gogo and Lame clicks prove that
  // they move it back to 0.
  for (const auto& c : cases) {
    c.button->click();
    EXPECT_EQ(page.PageControl1->currentIndex(), c.pageIndex);
    EXPECT_EQ(page.EncodeUsePsyAnalize->isEnabled(), c.gogoSwitches);
    EXPECT_EQ(page.EncodeUseLPF->isEnabled(), c.gogoSwitches);
    EXPECT_EQ(page.Choices().Engine, c.engine);
  }
  // Shown with ACM down (as restored from settings): the profile page is visible.
  page.SpeedACM->setChecked(true);
  // The page index and the switch are set out of step with ACM on purpose, so only the handling on
  // show can bring them back.
  page.PageControl1->setCurrentIndex(0);
  page.EncodeUsePsyAnalize->setEnabled(true);
  page.show();
  EXPECT_EQ(page.PageControl1->currentIndex(), 1);
  EXPECT_FALSE(page.EncodeUsePsyAnalize->isEnabled());
}

TEST(FormStream, MissingEnginesCannotBeChosen) {
  TFormStream page;
  // AAC is checked before detection, so the test sees detection move a checked but missing format
  // back to EncType1.
  page.EncType3->setChecked(true);
  page.ApplyDetection({TCurrentMode::cmLame, TCurrentMode::cmOgg});
  EXPECT_FALSE(page.SpeedGogo->isEnabled());
  EXPECT_TRUE(page.SpeedLame->isEnabled());
  EXPECT_FALSE(page.SpeedACM->isEnabled());
  EXPECT_TRUE(page.EncType2->isEnabled());
  EXPECT_FALSE(page.EncType3->isEnabled());
  EXPECT_TRUE(page.EncType1->isChecked()) << "the AAC choice falls back to MP3";
  // Checking EncType2 unchecks EncType1: the format buttons are exclusive.
  page.EncType2->setChecked(true);
  EXPECT_FALSE(page.EncType1->isChecked()) << "the formats are one choice";
  EXPECT_FALSE(page.Choices().EncType1);
  EXPECT_TRUE(page.Choices().EncType2);
  EXPECT_EQ(page.VorbisPanel->text(), "Available");
  // An available encoder's panel background turns to pure green.
  EXPECT_EQ(page.VorbisPanel->palette().color(QPalette::Window), QColor::fromRgb(0x00FF00));
  EXPECT_EQ(page.AACPanel->text(), "Not Available");

  // Opus and FLAC: a missing program disables its choice; a present one is
  // chosen with its value, and locking on air keeps it disabled.
  TFormStream ogg;
  ogg.EncType4->setChecked(true);
  ogg.ApplyDetection({TCurrentMode::cmLame, TCurrentMode::cmFlac});
  EXPECT_FALSE(ogg.EncType4->isEnabled());
  EXPECT_TRUE(ogg.EncType1->isChecked()) << "the Opus choice falls back to MP3";
  EXPECT_EQ(ogg.OpusPanel->text(), "Not Available");
  EXPECT_EQ(ogg.FlacPanel->text(), "Available");
  ogg.EncType5->setChecked(true);
  ogg.ComboFlacLevel->setCurrentText("8");
  // Split index 1 enables the minute count. Index 2 disables it, and the same index comes back as
  // SplitMode 2 in the choices.
  ogg.ComboSplit->setCurrentIndex(1);
  EXPECT_TRUE(ogg.SpinSplitMinutes->isEnabled());
  ogg.ComboSplit->setCurrentIndex(2);
  EXPECT_FALSE(ogg.SpinSplitMinutes->isEnabled()) << "the clock's hours need no minutes";
  const TStreamChoices chosen = ogg.Choices();
  EXPECT_TRUE(chosen.EncType5 && !chosen.EncType4 && !chosen.EncType1);
  EXPECT_EQ(chosen.ComboFlacLevel, 8);
  EXPECT_EQ(chosen.SplitMode, 2);
  // Locking and then unlocking must not re-enable EncType4, whose program was not found, while
  // EncType5 comes back.
  ogg.EnableControls(false);
  ogg.EnableControls(true);
  EXPECT_FALSE(ogg.EncType4->isEnabled());
  EXPECT_TRUE(ogg.EncType5->isEnabled());
  // A picture of the page is saved only when the variable names a folder; the test passes either
  // way.
  if (const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR"); !shots.isEmpty()) {
    ogg.resize(ogg.sizeHint());
    ogg.grab().save(shots + "/stream_page.png");
  }

  // ACM is down before detection finds only cmMP3, so ApplyDetection itself moves the engine to
  // Gogo, without EnsureAvailableEngine.
  TFormStream gogoOnly;
  gogoOnly.SpeedACM->setChecked(true);
  gogoOnly.ApplyDetection({TCurrentMode::cmMP3});
  EXPECT_TRUE(gogoOnly.SpeedGogo->isChecked()) << "a restored engine that is missing gives way";
  EXPECT_EQ(gogoOnly.Choices().Engine, TMp3Engine::Gogo);
}

TEST(FormStream, QueueMonitorShowsTheMeterBacklog) {
  TFormStream page;
  // One row must appear, with the count as text in its second column.
  page.SetMeterQueue(7);
  ASSERT_EQ(page.QueueMon->topLevelItemCount(), 1);
  EXPECT_EQ(page.QueueMon->topLevelItem(0)->text(0), "メーター");
  EXPECT_EQ(page.QueueMon->topLevelItem(0)->text(1), "7");
}
