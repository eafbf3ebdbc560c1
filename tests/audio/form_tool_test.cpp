// The Tool page: its controls reach the processing chain (checked by running
// the chain on blocks), the AGC on the recording device, the oscillator's
// locked controls, the dB converter's boxes and loop guard, save-now and the
// three-step termination.
#include "audio/ui/form_tool.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <mutex>
#include <vector>

#include "audio/audio_system.h"
#include "audio/engine/dynamic_amplifier.h"
#include "audio/engine/record_device.h"
#include "support/audio_probe.h"
#include "support/event_pump.h"
#include "support/pulse_daemon.h"
#include "support/widget_app.h"

namespace {

class FormToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    // No sound server: a device runs as silent capture, outputs discard.
    qputenv("PULSE_SERVER", (dir.path() + "/no-server").toLocal8Bit());
    audio = std::make_unique<TAudioSystem>();
  }
  std::unique_ptr<TFormTool> MakePage(bool writable = true) {
    auto page = std::make_unique<TFormTool>(*audio, writable, [](const QString& key) { return "text:" + key; });
    page->ShowMessage = [this](const QString& t) { shown.push_back(t); };
    page->ShowError = [this](const QString& t, const QString& c) { shown.push_back(c + "|" + t); };
    page->Terminate = [this] { ++terminated; };
    return page;
  }
  // Runs one block through the chain and returns the Tool page's peak of the
  // live signal after subsonic filter, limiter and gate.
  double LivePeakOf(const std::vector<int16_t>& block) {
    audio->Chain().RecordProc(block.data(), block.size() * sizeof(int16_t));
    return audio->Chain().AboutMax();
  }
  static std::vector<int16_t> Block(int16_t value, size_t frames = 4410) {
    return std::vector<int16_t>(frames * 2, value);
  }

  QTemporaryDir dir;
  std::unique_ptr<TAudioSystem> audio;
  std::vector<QString> shown;
  int terminated = 0;
};

}  // namespace

TEST_F(FormToolTest, LimiterAndGateThresholdsReachTheChain) {
  auto page = MakePage();
  page->show();  // the chain reports the live peak only while the page shows
  EXPECT_TRUE(audio->Controls().ToolPageShowing.load());

  EXPECT_EQ(LivePeakOf(Block(20000)), 20000);  // both off: passes
  page->TrackLimitter->setValue(200);            // −20 dBFS... 10^(−1) × 32767 = 3277
  page->CheckLimitter->click();
  EXPECT_EQ(audio->Controls().TrackLimitter.load(), 200);
  EXPECT_EQ(LivePeakOf(Block(20000)), 3277);
  EXPECT_EQ(LivePeakOf(Block(-20000)), 3277);
  page->TrackLimitter->setValue(0);  // 0 dBFS: only −32768 is touched
  EXPECT_EQ(LivePeakOf(Block(-32768)), 32767);
  page->CheckLimitter->click();
  EXPECT_FALSE(audio->Controls().CheckLimitter.load());
  EXPECT_EQ(LivePeakOf(Block(20000)), 20000);

  // Gate at its start position 800: threshold Round(3.2767) = 3.
  page->CheckGate->click();
  EXPECT_EQ(LivePeakOf(Block(3)), 0);
  auto one = Block(0);
  one[123] = 4;
  EXPECT_EQ(LivePeakOf(one), 4);
  page->TrackGate->setValue(200);  // threshold 3277
  EXPECT_EQ(LivePeakOf(Block(3000)), 0);
  EXPECT_EQ(LivePeakOf(Block(3300)), 3300);

  page->hide();
  EXPECT_FALSE(audio->Controls().ToolPageShowing.load());
  LivePeakOf(Block(100));
  EXPECT_EQ(audio->Chain().AboutMax(), 3300);  // not measured while hidden
}

TEST_F(FormToolTest, SubsonicSwitchFiltersTheLiveSignal) {
  auto page = MakePage();
  page->show();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LivePeakOf(Block(10000)), 10000);
  page->SpeedSubsonic->click();
  EXPECT_TRUE(audio->Controls().SpeedSubsonic.load());
  double peak = 0;
  for (int i = 0; i < 20; ++i) peak = LivePeakOf(Block(10000));
  EXPECT_LT(peak, 100);  // DC gone after two seconds of it
  page->SpeedSubsonic->click();
  EXPECT_FALSE(audio->Controls().SpeedSubsonic.load());
  EXPECT_EQ(LivePeakOf(Block(10000)), 10000);
}

TEST_F(FormToolTest, AgcIsAnEffectOnTheCurrentDevice) {
  audio->OpenDevice(0);
  auto page = MakePage();
  page->CheckAGC->click();
  ASSERT_TRUE(page->AgcAttached());
  EXPECT_EQ(audio->Recording()->Effects().Count(), 1u);
  const TDampParams p = page->Agc()->GetParameters();
  EXPECT_FLOAT_EQ(p.fTarget, 0.70710677f);
  EXPECT_FLOAT_EQ(p.fRate, 0.1f);
  EXPECT_FLOAT_EQ(p.fGain, 1.0f);
  EXPECT_FLOAT_EQ(p.fDelay, 1.0f);
  EXPECT_FLOAT_EQ(p.fQuiet, TDampParams{}.fQuiet);  // as the effect reports it

  // A new device: the checked AGC follows it by itself.
  audio->OpenDevice(0);
  EXPECT_EQ(audio->Recording()->Effects().Count(), 1u);
  page->DeviceChanged();
  EXPECT_EQ(audio->Recording()->Effects().Count(), 1u);

  page->CheckAGC->click();
  EXPECT_FALSE(page->AgcAttached());
  EXPECT_EQ(audio->Recording()->Effects().Count(), 0u);
}

TEST_F(FormToolTest, OscillatorLocksFrequencyAndWaveWhileOn) {
  auto page = MakePage();
  page->EditHz->setText("abc");  // not a number: 440
  page->ComboWaveType->setCurrentIndex(2);
  page->SpeedButton1->click();
  ASSERT_TRUE(page->OscillatorOn());
  EXPECT_FALSE(page->EditHz->isEnabled());
  EXPECT_FALSE(page->ComboWaveType->isEnabled());
  EXPECT_EQ(page->Oscillator().Hz(), 440.0);
  EXPECT_EQ(page->Oscillator().Type(), TWaveType::Square);
  // The stream asks for samples while on (the feeder runs in real time even
  // without a sound server).
  EXPECT_TRUE(testenv::PumpUntil([&] { return page->Oscillator().WaveTime() > 0; }));
  // The level moves with the slider while playing.
  page->TrackWaveVol->setValue(100);
  page->SpeedButton1->click();
  EXPECT_FALSE(page->OscillatorOn());
  EXPECT_TRUE(page->EditHz->isEnabled());
  EXPECT_TRUE(page->ComboWaveType->isEnabled());
  std::vector<int16_t> s(2);
  page->Oscillator().Fill(s.data(), 2);
  for (int16_t v : s) EXPECT_TRUE(v == 32767 || v == -32767 || v == 0) << v;
}

TEST_F(FormToolTest, OscillatorIsHeardOnTheOutputDevice) {
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  std::mutex lock;
  std::vector<int16_t> heard;
  // Capture thread: keeps what the output device's monitor plays, from the first sound on.
  TRecordDevice monitor("loop.monitor", [&](const int16_t* data, size_t bytes) {
    std::lock_guard g(lock);
    const size_t n = bytes / 2;
    if (heard.empty() && std::all_of(data, data + n, [](int16_t v) { return v == 0; })) return;
    heard.insert(heard.end(), data, data + n);
  });
  auto page = MakePage();
  page->EditHz->setText("440");
  page->ComboWaveType->setCurrentIndex(2);  // square, level 50
  page->SpeedButton1->click();
  ASSERT_TRUE(testenv::PumpUntil(
      [&] {
        std::lock_guard g(lock);
        return heard.size() >= 44100 * 2 * 2;
      },
      20000));
  page->SpeedButton1->click();
  std::lock_guard g(lock);
  std::vector<int16_t> left;
  for (size_t i = 0; i < heard.size(); i += 2) left.push_back(heard[i]);
  EXPECT_NEAR(audioprobe::ToneFrequency(left), 440.0, 2.0);
  const int peak = std::abs(*std::max_element(left.begin(), left.end(), [](int a, int b) { return std::abs(a) < std::abs(b); }));
  EXPECT_NEAR(peak, 16384, 200);
}

TEST_F(FormToolTest, DbConverterBoxesFollowEachOtherWithoutEcho) {
  auto page = MakePage();
  page->EditdBSourceEnter();
  page->EditdBSource->setText("6");
  EXPECT_EQ(page->EditAmpSource->text(), "1.99526231496888");
  EXPECT_EQ(page->EditdBSource->text(), "6");  // not rewritten from the ratio
  page->EditdBSourceExit();

  page->EditAmpSourceEnter();
  page->EditAmpSource->setText("0.5");
  // Shown whole although the dB box takes at most 5 typed characters.
  EXPECT_EQ(page->EditdBSource->text(), "-6.02059991327962");
  EXPECT_EQ(page->EditAmpSource->text(), "0.5");
  page->EditAmpSourceExit();

  // Without any focus (e.g. set by the program) the guard still stops the echo.
  page->EditAmpSource->setText("10");
  EXPECT_EQ(page->EditdBSource->text(), "20");
  EXPECT_EQ(page->EditAmpSource->text(), "10");
}

TEST_F(FormToolTest, SaveNowReportsOrRefuses) {
  int saves = 0;
  auto page = MakePage(true);
  bool saved = true;
  page->SaveAll = [&] {
    ++saves;
    return saved;
  };
  page->BitBtn1->click();
  EXPECT_EQ(saves, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "text:MSG_SAVE_COMPLETE");
  // A failed save was explained by the saver: no "saved" after it.
  saved = false;
  page->BitBtn1->click();
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(shown.size(), 1u);

  auto locked = MakePage(false);
  locked->SaveAll = [&] {
    ++saves;
    return true;
  };
  locked->BitBtn1->click();
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(shown.back(), "text:MSG_ERROR|text:MSG_CANT_SAVE");
}

TEST_F(FormToolTest, TerminationNeedsAllThreeStepsInOrder) {
  auto page = MakePage();
  EXPECT_FALSE(page->SpeedBom2->isEnabled());
  EXPECT_FALSE(page->SpeedBom3->isEnabled());
  page->SpeedBom3->click();  // disabled: nothing happens
  page->SpeedBom2->click();
  EXPECT_EQ(terminated, 0);
  page->SpeedBom1->click();
  EXPECT_FALSE(page->SpeedBom1->isEnabled());
  EXPECT_TRUE(page->SpeedBom2->isEnabled());
  page->SpeedBom2->click();
  EXPECT_FALSE(page->SpeedBom2->isEnabled());
  EXPECT_TRUE(page->SpeedBom3->isEnabled());
  EXPECT_EQ(terminated, 0);
  page->SpeedBom3->click();
  EXPECT_EQ(terminated, 1);
}
