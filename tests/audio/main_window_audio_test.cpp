// The main window's audio side with a private sound server: the device list,
// capture starting by itself, the master signal reaching the sink's meter
// queue, the Pause key on the mirrored live mute, and a quiet shutdown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/console_dialog_service.h"
#include "app/ui/form1.h"
#include "audio/audio_system.h"
#include "audio/engine/push_stream.h"
#include "audio/ui/form_internal.h"
#include "ui/form_advance.h"
#include "support/audio_probe.h"
#include "support/event_pump.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace {
using testenv::PumpUntil;

int PeakOf(const QByteArray& block) {
  auto* s = reinterpret_cast<const int16_t*>(block.constData());
  int p = 0;
  for (qsizetype i = 0; i < block.size() / 2; ++i) p = std::max(p, std::abs(int(s[i])));
  return p;
}
}  // namespace

TEST(MainWindowAudio, CapturesFromTheDefaultDeviceIntoTheMetersAndShutsDownQuietly) {
  testenv::WidgetApp();
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  auto window = std::make_unique<TForm1>(testenv::ProgramDir(), std::make_unique<TConsoleDialogService>());
  window->ConfirmClose = false;
  ASSERT_GE(window->DevCombo->count(), 2);
  EXPECT_EQ(window->DevCombo->itemText(0), "Default Device");
  EXPECT_EQ(window->DevCombo->currentIndex(), 0);

  ASSERT_TRUE(PumpUntil([&] { return window->Audio->Recording() != nullptr; }, 2000));
  ASSERT_TRUE(PumpUntil(
      [&] { return window->Audio->Recording()->CurrentState() == TRecordDevice::State::Capturing; }, 3000));
  pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
  EXPECT_TRUE(PumpUntil(
      [&] {
        const auto& q = window->SinkState.MeterQueue;
        return !q.empty() && std::abs(PeakOf(q.back()) - 16384) < 400;
      },
      5000));

  // The Pause key flips the live mute on every page that shows it, and the chain hears it.
  window->show();
  QTest::keyClick(window.get(), Qt::Key_Pause);
  EXPECT_TRUE(window->FormAdvance->SpeedLiveMute->isChecked());
  EXPECT_TRUE(window->FormEffect->SpeedLiveMute->isChecked());
  EXPECT_TRUE(PumpUntil(
      [&] {
        const auto& q = window->SinkState.MeterQueue;
        return !q.empty() && PeakOf(q.back()) == 0;
      },
      3000));

  window->Shutdown();
  EXPECT_EQ(window->SinkState.SyncCounter.load(), 0);
  EXPECT_EQ(window->Audio->Recording(), nullptr);
  window.reset();
}

// The Internal page's four bars follow what the chain hears: a tone on the
// live input fills both "Live" bars, call audio "Dest.", the virtual mix "Mix".
TEST(MainWindowAudio, InternalPageMetersMoveWithATone) {
  testenv::WidgetApp();
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  auto window = std::make_unique<TForm1>(testenv::ProgramDir(), std::make_unique<TConsoleDialogService>());
  window->ConfirmClose = false;
  window->show();
  ASSERT_TRUE(PumpUntil([&] { return window->PagesEmbedded(); }, 5000));
  window->AdvPolyList1->setCurrentRow(3);  // 内部
  ASSERT_TRUE(window->FormInternal->isVisible());
  ASSERT_TRUE(PumpUntil(
      [&] { return window->Audio->Recording() && window->Audio->Recording()->CurrentState() == TRecordDevice::State::Capturing; },
      5000));
  TFormInternal* page = window->FormInternal;
  QProgressBar* bars[] = {page->MeterMyself, page->MeterMyself2, page->MeterDestination, page->MeterMix};
  for (QProgressBar* b : bars) EXPECT_EQ(b->value(), b->minimum());

  // Every source at 100 %: the bars show the sources' own level.
  for (QSlider* v : {window->FormAdvance->VolumeLive, window->FormAdvance->VolumeSkype, window->FormAdvance->VolumeVMix})
    v->setValue(-1000);
  pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
  // Call audio arrives as 16 kHz mono, the virtual mix as 44.1 kHz stereo.
  std::vector<int16_t> call(16000 * 10);
  for (size_t i = 0; i < call.size(); ++i) call[i] = static_cast<int16_t>(16384 * std::sin(i * 2 * M_PI * 500 / 16000));
  window->Audio->MasterOfSkype().PutData(call.data(), call.size() * 2);
  auto mix = std::make_shared<TPushStream>(44100, 2);
  const std::vector<int16_t> tone = audioprobe::StereoTone(700, 10, 16384);
  mix->PutData(tone.data(), tone.size() * 2);
  window->Audio->MixerOfLoopback().AddChannel(mix);

  // Half of full scale is -6 dB: -60 in the bars' tenths of a dB.
  EXPECT_TRUE(PumpUntil(
      [&] { return std::all_of(std::begin(bars), std::end(bars), [](QProgressBar* b) { return std::abs(b->value() + 60) <= 8; }); },
      5000))
      << bars[0]->value() << " " << bars[1]->value() << " " << bars[2]->value() << " " << bars[3]->value();
  window->Audio->MixerOfLoopback().RemoveChannel(mix.get());
  window->Shutdown();
  window.reset();
}
