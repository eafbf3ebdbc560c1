/*
 * Tests the hand-controller window's ties to the main window. BindGeneral links its volume slider
 * and mute button with the General page's pair, so a change on either side shows on the other.
 * ToggleShown shows the window and reads the page's current position. TMeterTick::Timer1Timer
 * takes queued sample blocks and peak values and sets the gauges and bars listed in a TMeterBoard,
 * moving only those whose page or window is showing.
 */
#include "audio/ui/dialog_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <cstring>

#include "audio/meter_tick.h"
#include "audio/ui/gauge_presets.h"
#include "audio/ui/meter_board.h"
#include "support/widget_app.h"

namespace {

// The General page's master volume bar and mute button, as the controller sees them.
struct GeneralControls {
  GeneralControls() {
    MasterVolumeTrack.setRange(-3000, 9000);
    SpeedMasterMute.setCheckable(true);
  }
  QSlider MasterVolumeTrack{Qt::Vertical};
  QToolButton SpeedMasterMute;
};

// Builds a meter block of TMeterTick::kFrames stereo frames, 4 bytes each, with the left sample
// first and then the right. Every frame holds the same pair, so each channel's peak is exactly the
// value passed in.
QByteArray Block(int16_t left, int16_t right) {
  QByteArray b(TMeterTick::kBytes, '\0');
  for (int i = 0; i < TMeterTick::kFrames; ++i) {
    std::memcpy(b.data() + 4 * i, &left, 2);
    std::memcpy(b.data() + 4 * i + 2, &right, 2);
  }
  return b;
}

TEST(DialogControllerTest, VolumeAndMuteMirrorTheGeneralPage) {
  testenv::WidgetApp();
  GeneralControls general;
  TDialogController dlg;
  dlg.BindGeneral(&general.MasterVolumeTrack, &general.SpeedMasterMute);

  dlg.TrackBar1->setValue(-600);  // +6.00 dB
  EXPECT_EQ(general.MasterVolumeTrack.value(), -600);
  general.MasterVolumeTrack.setValue(1500);
  EXPECT_EQ(dlg.TrackBar1->value(), 1500);
  dlg.MasterVolumeN->click();
  EXPECT_EQ(dlg.TrackBar1->value(), 0);
  EXPECT_EQ(general.MasterVolumeTrack.value(), 0);

  dlg.SpeedMasterMute->click();
  EXPECT_TRUE(general.SpeedMasterMute.isChecked());
  general.SpeedMasterMute.click();
  EXPECT_FALSE(dlg.SpeedMasterMute->isChecked());

  // Showing the window takes the General page's position even if a change was missed.
  {
    // The blocker keeps the slider from signalling, so the dialog misses this change. The check
    // below can then only pass if showing the window reads the page's slider.
    const QSignalBlocker quiet(&general.MasterVolumeTrack);
    general.MasterVolumeTrack.setValue(-2500);
  }
  dlg.ToggleShown();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.TrackBar1->value(), -2500);
  dlg.ToggleShown();
  EXPECT_FALSE(dlg.isVisible());
}

TEST(DialogControllerTest, OnAirPicture) {
  testenv::WidgetApp();
  TDialogController dlg;
  const QImage on = dlg.Image2->pixmap().toImage();
  const QImage off = dlg.Image3->pixmap().toImage();
  ASSERT_NE(on, off);
  EXPECT_EQ(dlg.Image1->pixmap().toImage(), off);  // starts off air
  dlg.onair();
  EXPECT_EQ(dlg.Image1->pixmap().toImage(), on);
  dlg.offair();
  EXPECT_EQ(dlg.Image1->pixmap().toImage(), off);
}

// A sample of 16384 is half of full scale, about -6 dB, and the gauge shows it as -60; 32767 shows
// as 0. The dialog's gauges start at -400 and stay there while the dialog is hidden.
TEST(DialogControllerTest, MetersFollowTheMainMetersOnlyWhileShowing) {
  testenv::WidgetApp();
  QWidget mainWindow;
  auto* g1 = new TMusicGauge(&mainWindow);
  auto* g2 = new TMusicGauge(&mainWindow);
  SetupMainMeter(g1);
  SetupMainMeter(g2);
  TDialogController dlg;
  TMeterBoard board;
  board.MusicGauge1 = g1;
  board.MusicGauge2 = g2;
  board.Controller = &dlg;
  TMeterTick tick;
  TMeterQueue queue;

  queue.push_back(Block(16384, 3277));
  ASSERT_TRUE(tick.Timer1Timer(queue, {}, board));
  EXPECT_EQ(g1->Progress(), -60);
  EXPECT_EQ(dlg.MusicGauge1->Progress(), -400);  // hidden: not moved
  EXPECT_EQ(dlg.MusicGauge2->Progress(), -400);

  dlg.show();
  queue.push_back(Block(32767, 16384));
  ASSERT_TRUE(tick.Timer1Timer(queue, {}, board));
  EXPECT_EQ(dlg.MusicGauge1->Progress(), 0);
  EXPECT_EQ(dlg.MusicGauge2->Progress(), -60);
  if (qEnvironmentVariableIsSet("TAVIREL_SCREENSHOT_DIR")) {
    dlg.onair();
    dlg.grab().save(qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR") + "/hand_controller.png");
  }
}

TEST(DialogControllerTest, PageMetersOfTheToolAndInternalPages) {
  testenv::WidgetApp();
  QWidget toolPage, internalPage;
  auto* toolGauge = new TMusicGauge(&toolPage);
  SetupToolMeter(toolGauge);
  QProgressBar* bars[4];
  for (QProgressBar*& b : bars) {
    b = new QProgressBar(&internalPage);
    SetupPageMeter(b);
  }
  QSlider dest, vmix;
  dest.setRange(-1000, 1000);
  vmix.setRange(-1000, 1000);
  TMeterBoard board;
  board.ToolGauge = toolGauge;
  board.MeterMyself = bars[0], board.MeterMyself2 = bars[1], board.MeterDestination = bars[2],
  board.MeterMix = bars[3];
  board.ScrollDestControl = &dest;
  board.ScrollVMixControl = &vmix;
  TMeterTick tick;
  TMeterQueue queue;
  // While the pages are hidden, the meters keep the values their setup functions gave them. Once
  // shown, 328 (about 1/100 of full scale, -40 dB) reads -400 and 16384 reads -60. The destination
  // bar has 16384 raised by 10^0.6 (+12 dB), which is past full scale and held at 0. A peak of 0
  // drops the mix bar to its -400 floor.
  const TMeterPeaks peaks{328, 16384, 16384, 0};

  queue.push_back(Block(0, 0));
  tick.Timer1Timer(queue, peaks, board);
  EXPECT_EQ(toolGauge->Progress(), -800);  // pages not showing
  EXPECT_EQ(bars[0]->value(), -400);

  toolPage.show();
  internalPage.show();
  dest.setValue(-120);  // x 10^0.6
  bars[3]->setValue(0);
  queue.push_back(Block(0, 0));
  tick.Timer1Timer(queue, peaks, board);
  EXPECT_EQ(toolGauge->Progress(), -400);
  EXPECT_EQ(bars[0]->value(), -60);
  EXPECT_EQ(bars[1]->value(), -60);
  EXPECT_EQ(bars[2]->value(), 0);     // +6 dB over full scale stays at the top
  EXPECT_EQ(bars[3]->value(), -400);  // silence empties the bar
}

}  // namespace
