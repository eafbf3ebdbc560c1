// The Advance page's volume group: track bars and their edit boxes, resets and
// mutes, all reaching the values the processing chain reads.
#include "ui/form_advance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "audio/chain_controls.h"
#include "audio/live_mute_mirror.h"
#include "support/widget_app.h"

namespace {}  // namespace

// Builds the page over one TChainControls and a mute mirror, then checks that each widget change
// lands in the matching field of c, read back with load().
TEST(FormAdvance, VolumeGroupEditsResetsAndMutes) {
  testenv::WidgetApp();
  TChainControls c;
  TLiveMuteMirror mirror(c);
  TFormAdvance page(c, mirror);
  EXPECT_EQ(page.EditLive->text(), "100");
  EXPECT_EQ(page.EditPlayer->text(), "50");
  // The bar holds minus ten times the text: -125 shows as 12.5.
  page.VolumePlayer->setValue(-125);
  EXPECT_EQ(page.EditPlayer->text(), "12.5");
  EXPECT_EQ(c.VolumePlayer.load(), -125);

  struct Case {
    const char* text;
    int position;
  } cases[] = {{"80", -800}, {"12.34", -123}, {"0.25", -2}, {"abc", 0}, {"", 0}, {"250", -1000}, {"-5", 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    page.EditSkype->setText(k.text);
    // The value is applied from editingFinished, emitted here because no focus leaves the box.
    emit page.EditSkype->editingFinished();
    EXPECT_EQ(page.VolumeSkype->value(), k.position);
    EXPECT_EQ(c.VolumeSkype.load(), k.position);
  }
  EXPECT_EQ(TFormAdvance::VolumePosition("0.05"), 0);  // −Round(0.5): ties to even
  // 0.15 gives 1.5, which rounds to 2, so -2.
  EXPECT_EQ(TFormAdvance::VolumePosition("0.15"), -2);

  // Each reset has its own value: Skype returns to -500 and Live to -1000, its starting 100.
  page.BitResetSkype->click();
  page.VolumeLive->setValue(-3);
  page.BitResetLive->click();
  EXPECT_EQ(c.VolumeSkype.load(), -500);
  EXPECT_EQ(c.VolumeLive.load(), -1000);

  // Each mute button toggles its flag; a second click on VMix clears it again.
  page.SpeedVMixMute->click();
  page.SpeedPlayerMute->click();
  page.SpeedSkypeMute->click();
  EXPECT_TRUE(c.SpeedVMixMute && c.SpeedPlayerMute && c.SpeedSkypeMute);
  page.SpeedVMixMute->click();
  EXPECT_FALSE(c.SpeedVMixMute);
}
