// The loopback library liborrin.so, loaded by name from the program folder,
// against a private PulseAudio daemon with three null sinks: its device
// list and format, a tone played into a 48 kHz sink captured and resampled
// to 44.1 kHz by the loopback mixer, clean switching off, the device dialog
// with NextNone, LastID and Ctrl, and the refusal of a missing or partial
// library.
#include "audio/virtual_mix.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>
#include <thread>

#include "audio/audio_system.h"
#include "audio/engine/mixer.h"
#include "audio/engine/output_stream.h"
#include "audio/internal_player.h"
#include "audio/live_mute_mirror.h"
#include "audio/orrin_control.h"
#include "audio/ui/dialog_select_loopback.h"
#include "audio/ui/form_internal.h"
#include "support/audio_probe.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"
#include "support/widget_app.h"

using namespace std::chrono_literals;

namespace {

QString LibraryPath() { return testenv::ProgramDir() + "/" + TOrrinControl::kLibraryName; }

bool LibraryLoaded() {
  void* h = dlopen(LibraryPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

class VirtualMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    for (const char* module : {"module-null-sink sink_name=loop48 sink_properties=device.description=Loop48 "
                               "rate=48000 channels=2 format=s16le",
                               "module-null-sink sink_name=loop3 sink_properties=device.description=Loop3 "
                               "rate=44100 channels=2 format=s16le"}) {
      QProcess pactl;
      pactl.start(testenv::FindProgram("pactl"), QStringList{"load-module"} + QString(module).split(' '));
      ASSERT_TRUE(pactl.waitForFinished(5000));
      ASSERT_EQ(pactl.exitCode(), 0) << pactl.readAllStandardError().toStdString();
    }
  }
  PulseDaemon pulse;
};

}  // namespace

TEST_F(VirtualMixTest, LibraryListsOutputDevicesWithTheirFormat) {
  TOrrinControl orrin(testenv::ProgramDir());
  ASSERT_TRUE(orrin.Loaded()) << orrin.LoadError().toStdString();
  EXPECT_TRUE(orrin.Ready());
  EXPECT_EQ(orrin.WaitTime(), 10);
  ASSERT_EQ(orrin.GetRenderCount(), 3);
  EXPECT_EQ(orrin.GetRenderID(0), "loop");
  EXPECT_EQ(orrin.GetRenderID(1), "loop48");
  EXPECT_EQ(orrin.GetRenderName(1), "Loop48");
  EXPECT_EQ(orrin.GetRenderID(2), "loop3");
  EXPECT_TRUE(orrin.GetRenderID(7).isEmpty());
  EXPECT_EQ(orrin.CurrentRender(), 0);
  EXPECT_TRUE(orrin.SelectRender(1));
  EXPECT_EQ(orrin.CurrentRender(), 1);
  int channels = 0, rate = 0;
  orrin.GetRenderWaveFormat(&channels, &rate);
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(channels, 2);
  EXPECT_FALSE(orrin.SelectRender(9));
}

TEST_F(VirtualMixTest, ToneIntoA48kSinkReachesTheChainAt44k1AndSwitchingOffEndsCleanly) {
  TMixer mixerOfLoopback;
  TVirtualMix vmix(mixerOfLoopback, testenv::ProgramDir());
  ASSERT_TRUE(vmix.SwitchOn([](TOrrinControl& orrin) { return 1; }));
  EXPECT_TRUE(LibraryLoaded());
  EXPECT_EQ(vmix.OrrinObj()->CurrentRender(), 1);
  EXPECT_EQ(vmix.Rate(), 48000);
  EXPECT_EQ(vmix.Channels(), 2);
  EXPECT_EQ(mixerOfLoopback.ChannelCount(), 1u);

  // Play 1 kHz into the 48 kHz sink at real-time pace, reading the mixer as
  // the chain does, until a block carries the tone.
  TOutputStream out(48000, 2, "loop48");
  ASSERT_TRUE(out.Open());
  std::vector<int16_t> block(4800 * 2), got(4410 * 2);
  std::vector<int16_t> left;
  uint64_t frame = 0;
  bool tone = false;
  for (int i = 0; i < 80 && !tone; ++i) {  // up to 8 s: an idle monitor is slow to start
    for (size_t f = 0; f < 4800; ++f, ++frame)
      block[f * 2] = block[f * 2 + 1] = int16_t(10000 * std::sin(2 * M_PI * 1000 * frame / 48000.0));
    out.PutData(block.data(), block.size() * 2);
    std::this_thread::sleep_for(100ms);
    mixerOfLoopback.GetData(got.data(), got.size() * 2);
    left.clear();
    for (size_t f = 0; f < 4410; ++f) left.push_back(got[f * 2]);
    tone = audioprobe::MiddleRms(left) > 5000;
  }
  ASSERT_TRUE(tone);
  EXPECT_GT(vmix.BytesMoved(), 0u);
  // Read a full second of it at 44.1 kHz: the pitch survives the resampling.
  left.clear();
  for (int i = 0; i < 10; ++i) {
    for (size_t f = 0; f < 4800; ++f, ++frame)
      block[f * 2] = block[f * 2 + 1] = int16_t(10000 * std::sin(2 * M_PI * 1000 * frame / 48000.0));
    out.PutData(block.data(), block.size() * 2);
    std::this_thread::sleep_for(100ms);
    mixerOfLoopback.GetData(got.data(), got.size() * 2);
    for (size_t f = 0; f < 4410; ++f) left.push_back(got[f * 2]);
  }
  EXPECT_NEAR(audioprobe::ToneFrequency(left), 1000, 10);

  // The worker is mostly asleep waiting for the next period: switching off
  // wakes it, ends it and unloads the library.
  vmix.SwitchOff();
  EXPECT_FALSE(vmix.IsOn());
  EXPECT_EQ(mixerOfLoopback.ChannelCount(), 0u);
  EXPECT_FALSE(LibraryLoaded());
  // And on again: the library loads anew.
  ASSERT_TRUE(vmix.SwitchOn([](TOrrinControl&) { return 0; }));
  EXPECT_EQ(vmix.Rate(), 44100);
  vmix.SwitchOff();
}

TEST_F(VirtualMixTest, MissingOrPartialLibraryIsNeverCalled) {
  QTemporaryDir empty;
  TOrrinControl none(empty.path());
  EXPECT_FALSE(none.Loaded());
  EXPECT_FALSE(none.Ready());
  EXPECT_EQ(none.GetRenderCount(), 0);
  TOrrinControl partial(TAVIREL_PARTIAL_ORRIN_DIR);
  EXPECT_FALSE(partial.Loaded());
  EXPECT_FALSE(partial.Ready());
  EXPECT_TRUE(partial.LoadError().contains("RenderName")) << partial.LoadError().toStdString();
  TMixer mixer;
  TVirtualMix vmix(mixer, TAVIREL_PARTIAL_ORRIN_DIR);
  EXPECT_FALSE(vmix.SwitchOn([](TOrrinControl&) { return 0; }));
  EXPECT_EQ(mixer.ChannelCount(), 0u);
}

TEST_F(VirtualMixTest, DeviceDialogFollowsNextNoneLastIdAndCtrl) {
  TAudioSystem audio;
  TLiveMuteMirror mirror(audio.Controls());
  TInternalPlayer player(audio.MixerOfInternal(), audio.Controls());
  TDialogSelectLoopback dialog;
  TFormInternal page(audio, mirror, player, dialog, testenv::ProgramDir());
  bool ctrl = false;
  int shown = 0, preselected = -1, pick = -1;
  page.CtrlDown = [&] { return ctrl; };
  page.RunSelectDialog = [&](TDialogSelectLoopback& d) {
    ++shown;
    preselected = d.ListBox1->currentRow();
    if (pick >= 0) d.ListBox1->setCurrentRow(pick);
    d.BitBtn1Click();
  };
  auto switchOn = [&] {
    page.VirtualMixOn->click();
    return page.VirtualMixOn->isChecked();
  };
  auto switchOff = [&] {
    page.VirtualMixOn->click();
    EXPECT_FALSE(page.VirtualMix().IsOn());
  };

  // First time: the dialog shows the devices by name; the choice is kept as LastID.
  pick = 1;
  ASSERT_TRUE(switchOn());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(preselected, 0);
  ASSERT_EQ(dialog.ListBox1->count(), 3);
  EXPECT_EQ(dialog.ListBox1->item(2)->text(), "Loop3");
  EXPECT_EQ(dialog.LastID, "loop48");
  EXPECT_EQ(page.VirtualMix().OrrinObj()->CurrentRender(), 1);
  EXPECT_EQ(audio.MixerOfLoopback().ChannelCount(), 1u);
  switchOff();
  EXPECT_EQ(audio.MixerOfLoopback().ChannelCount(), 0u);

  struct Case {
    const char* what;
    bool nextNone, ctrl;
    QString lastId;
    int shownAfter, preselected, device;
  } cases[] = {
      {"suppressed: LastID's device without the dialog", true, false, "loop3", 1, -1, 2},
      {"Ctrl brings the dialog back, LastID preselected", true, true, "loop3", 2, 2, 2},
      {"suppressed with an unknown LastID: device 0", true, false, "gone", 2, -1, 0},
      {"unknown LastID: the first device preselected", false, false, "gone", 3, 0, 0},
  };
  pick = -1;
  for (const Case& c : cases) {
    dialog.NextNone->setChecked(c.nextNone);
    dialog.LastID = c.lastId;
    ctrl = c.ctrl;
    preselected = -1;
    ASSERT_TRUE(switchOn()) << c.what;
    EXPECT_EQ(shown, c.shownAfter) << c.what;
    EXPECT_EQ(preselected, c.preselected) << c.what;
    EXPECT_EQ(page.VirtualMix().OrrinObj()->CurrentRender(), c.device) << c.what;
    switchOff();
  }
}
