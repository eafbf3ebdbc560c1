// The main window's audio side with a private sound server: the device list,
// capture starting by itself, the master signal reaching the sink's meter
// queue, the Pause key on the mirrored live mute, and a quiet shutdown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "app/console_dialog_service.h"
#include "app/ui/form1.h"
#include "audio/audio_system.h"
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
